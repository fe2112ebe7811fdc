#pragma once

#include "model/zel_session.hpp"
#include "support/bytes.hpp"
#include "timing/tempo.hpp"

// The blocks of the markers and of the tempo and meter maps, which the empty session starts with and a build replaces.

namespace quorvel::ptx::write {

/// The block with these markers, each of which has a place for the view of every track. One before the start is moved
/// there, and one whose number does not fit is numbered by its place, each with a warning.
Bytes markerListBlock(std::span<const ZelMarker> markers, int64_t trackCount);

/// The blocks of the two maps, for points in the order of their ticks. A meter map without points means 4/4. Tick 0
/// lies at `originSample`, counted at the session's `sampleRate`, which the tempo map stores as well.
Bytes tempoMapBlock(std::span<const ZelTempoPoint> points, int64_t sampleRate, int64_t originSample = 0);
Bytes meterMapBlock(std::span<const ZelMeterPoint> points);

}  // namespace quorvel::ptx::write
