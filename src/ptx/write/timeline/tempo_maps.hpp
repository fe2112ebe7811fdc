#pragma once

#include "ptx/write/image/image_edits.hpp"
#include "timing/tempo.hpp"

namespace quorvel::ptx::write {

/// Plan to replace both copies of a map, unless it is what a session starts with: 120 beats a minute from sample 0 at
/// 48 kHz, or 4/4. Every tempo is written as a constant one, and the first must lie at tick 0, which lies at
/// `originSample`.
void planTempoMap(ImageEdits& edits, ByteView image, std::vector<ZelTempoPoint> points, int64_t sampleRate,
                  int64_t originSample = 0);
void planMeterMap(ImageEdits& edits, ByteView image, std::vector<ZelMeterPoint> points);

}  // namespace quorvel::ptx::write
