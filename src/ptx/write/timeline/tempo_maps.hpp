#pragma once

#include "ptx/write/image/image_edits.hpp"
#include "support/bytes.hpp"
#include "timing/tempo.hpp"

namespace quorvel::ptx {

/// The blocks of the two maps, for points in the order of their ticks. A meter map without points means 4/4.
Bytes tempoMapBlock(std::span<const ZelTempoPoint> points);
Bytes meterMapBlock(std::span<const ZelMeterPoint> points);

/// Plan to replace both copies of a map, unless it is what a session starts with: 120 beats a minute, or 4/4. Every
/// tempo is written as a constant one, and the first must lie at tick 0.
void planTempoMap(ImageEdits& edits, ByteView image, std::vector<ZelTempoPoint> points);
void planMeterMap(ImageEdits& edits, ByteView image, std::vector<ZelMeterPoint> points);

}  // namespace quorvel::ptx
