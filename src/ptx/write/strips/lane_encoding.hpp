#pragma once

#include <limits>

#include "model/session_spec.hpp"
#include "support/log.hpp"
#include "timing/tempo.hpp"

// Lanes have no place for the shape of a curve. Values are limited to 16 bits and a position before 0 becomes 0, with
// a warning; a point beyond 32 bits of samples is dropped, with a warning. A lane holds at most 65536 points, as it
// counts the points after the first in 16 bits: a longer one first loses the points that change nothing, then points
// evenly along it, with a warning that says how many.

namespace quorvel::ptx::write {

/// What a lane is for: warnings name it, and how it is read decides which of its points change nothing.
struct LaneUse {
    std::string name;  ///< Such as "track 'Vox' volume".
    LaneReading reading = LaneReading::linear;
};

/// The most points that a lane, or a clip's gain envelope, holds: the first and a 16-bit count of the others.
constexpr size_t mostLanePoints = size_t{1} + std::numeric_limits<uint16_t>::max();

/// Keeps points in order of position, with their values as they are stored, within `mostLanePoints`: those that change
/// nothing go first, then points evenly along the lane, with a warning.
template <typename Point, typename Value>
void limitPointCount(std::vector<Point>& points, int64_t Point::*pos, Value Point::*value, const LaneUse& use) {
    if (points.size() <= mostLanePoints) return;
    const size_t given = points.size();
    points = withoutIdlePoints(points, pos, value, use.reading);
    if (points.size() <= mostLanePoints) return;
    const size_t idle = given - points.size();
    points = evenlyThinned(points, mostLanePoints);
    logWarning(
        "{}: {} of {} automation points were dropped, as it holds at most {}; {} of them changed nothing, "
        "the others were taken evenly along it",
        use.name, given - points.size(), given, mostLanePoints, idle);
}

/// How warnings name what a lane belongs to: "track 'Vox'", "track 'Vox' send to 'Verb'".
std::string laneOwner(const PTXTrackSpec& track);
std::string laneOwner(const PTXTrackSpec& track, const PTXSendSpec& send);

/// The lane of a control that is not automated.
Bytes restingLaneBlock(int64_t value);

/// The lane with these points, of which there is at least one, in any order. The first value holds from 0 on.
Bytes laneBlock(std::vector<SpecPoint> points, const LaneUse& use);

/// The same for positions in ticks. The first point is moved to tick 0. A lane that reaches further than 32 bits of
/// ticks (37 minutes at 120 bpm) is written in samples, placed through `timeline`: each lane states its own timebase,
/// and tick-based tracks in saved sessions have lanes in samples too.
Bytes tickLaneBlock(std::vector<SpecPoint> points, const TempoTimeline& timeline, const LaneUse& use);

/// A lane in ticks of one point at tick 0.
Bytes restingTickLaneBlock(int64_t value);

}  // namespace quorvel::ptx::write
