#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "support/heap_optional.hpp"
#include "support/numbers.hpp"

// The points of automation lanes. Positions are samples at the session's rate; `shape` is the source's curve code,
// carried unchanged from reader to writer.

namespace quorvel {

/// A lane's points in order. An absent lane is not the same as an empty one. Held on the heap, as most tracks, sends
/// and clips have few of their lanes.
template <typename Point>
using Lane = HeapOptional<std::vector<Point>>;

/// The gain of silence.
constexpr double silenceDB = -std::numeric_limits<double>::infinity();

/// A point of a volume lane; positions are samples, or ticks on a tick-based track.
struct VolumePoint {
    int64_t pos = 0;
    double dB = 0;      ///< `silenceDB` for silence.
    int64_t shape = 0;  ///< How the line goes on to the next point, as the source stored it.
    bool operator==(const VolumePoint&) const = default;
};

/// A point of a mute lane: from here on the track is muted, or heard.
struct MutePoint {
    int64_t pos = 0;
    bool muted = false;
    bool operator==(const MutePoint&) const = default;
};

/// A point of a pan lane.
struct PanPoint {
    int64_t pos = 0;
    int64_t pan = 0;  ///< From -100, full left, to 100.
    int64_t shape = 0;
    bool operator==(const PanPoint&) const = default;
};

/// A point of one lane of a surround panner, in the units of that lane.
struct SurroundPoint {
    int64_t pos = 0;
    int64_t value = 0;
    int64_t shape = 0;
    bool operator==(const SurroundPoint&) const = default;
};

/// A plug-in parameter as Pro Tools stores it.
struct ParameterPoint {
    int64_t pos = 0;
    int64_t raw = 0;
    bool operator==(const ParameterPoint&) const = default;
};

/// A plug-in parameter as REAPER stores it.
struct ParameterLanePoint {
    int64_t pos = 0;
    double value = 0;
    int64_t shape = 0;
    bool operator==(const ParameterLanePoint&) const = default;
};

/// The lanes of a surround panner. Those ending in R serve the right channel of a stereo source.
template <typename Point, typename LevelPoint>
struct SurroundLanes {
    Lane<Point> frontPan, rearPan, frontRear, divergenceFront, divergenceRear, divergenceFR, centerPercent;
    Lane<LevelPoint> lfe;
    Lane<Point> frontPanR, rearPanR, frontRearR, divergenceFrontR, divergenceRearR, divergenceFRR, centerPercentR;
    Lane<LevelPoint> lfeR;
    Lane<Point> sidePercent, sidePercentR, size, sizeR, heightL, heightR;
    bool operator==(const SurroundLanes&) const = default;
};

/// Calls `visit` with the name of each of the 22 lanes, in order, and that lane of every panner given.
template <typename Visit, typename... Panners>
void forEachSurroundLane(Visit&& visit, Panners&... panners) {
    visit("frontPan", panners.frontPan...);
    visit("rearPan", panners.rearPan...);
    visit("frontRear", panners.frontRear...);
    visit("divergenceFront", panners.divergenceFront...);
    visit("divergenceRear", panners.divergenceRear...);
    visit("divergenceFR", panners.divergenceFR...);
    visit("centerPercent", panners.centerPercent...);
    visit("lfe", panners.lfe...);
    visit("frontPanR", panners.frontPanR...);
    visit("rearPanR", panners.rearPanR...);
    visit("frontRearR", panners.frontRearR...);
    visit("divergenceFrontR", panners.divergenceFrontR...);
    visit("divergenceRearR", panners.divergenceRearR...);
    visit("divergenceFRR", panners.divergenceFRR...);
    visit("centerPercentR", panners.centerPercentR...);
    visit("lfeR", panners.lfeR...);
    visit("sidePercent", panners.sidePercent...);
    visit("sidePercentR", panners.sidePercentR...);
    visit("size", panners.size...);
    visit("sizeR", panners.sizeR...);
    visit("heightL", panners.heightL...);
    visit("heightR", panners.heightR...);
}

/// How a lane's value is read at a position between its points.
enum class LaneReading {
    linear,      ///< On the straight line between the points around it; on a point, that point's value.
    stepOn,      ///< The value of the last point at or before it: a step made there counts.
    stepBefore,  ///< The value of the last point before it: a step made there does not count yet.
};

/// The value at `position` of a lane of at least one point, in order of position. Outside the points the lane keeps
/// the value of the nearer end. A linear ramp from silence (an infinite value) stays silent all the way, and a whole
/// value is rounded to the nearest, halves away from zero.
template <typename Point, typename Position, typename Value>
Value laneValueAt(std::span<const Point> points, std::type_identity_t<Position> position, Position Point::*pos,
                  Value Point::*value, LaneReading reading) {
    if (reading == LaneReading::stepOn) {
        const auto next = std::ranges::upper_bound(points, position, {}, pos);
        return (next == points.begin() ? *next : *std::prev(next)).*value;
    }
    if (position <= points.front().*pos) return points.front().*value;
    if (position >= points.back().*pos) return points.back().*value;
    const auto next = std::ranges::lower_bound(points, position, {}, pos);
    const Point& previous = *std::prev(next);
    if (reading == LaneReading::stepBefore) return previous.*value;
    if ((*next).*pos == position) return (*next).*value;
    const auto distance = [](Position from, Position to) {
        if constexpr (std::is_integral_v<Position>) {
            return static_cast<double>(saturatingSubtract(to, from));
        } else {
            return static_cast<double>(to - from);
        }
    };
    const double offset = distance(previous.*pos, position);
    const double span = distance(previous.*pos, (*next).*pos);
    if constexpr (std::is_integral_v<Value>) {
        return previous.*value + saturatingRound(static_cast<double>((*next).*value - previous.*value) * offset / span);
    } else {
        if (std::isinf(previous.*value)) return previous.*value;
        return previous.*value + ((*next).*value - previous.*value) * offset / span;
    }
}

/// The parts of a lane inside the ranges (pairs of start and end positions), each with a point on both of its ends
/// read as `atStart` and `atEnd` say; an empty range gives nothing. Without ranges, or without points, the lane is
/// kept whole. The points are taken in order of position, and so is the result.
template <typename Point, typename Value, typename Range>
std::vector<Point> pointsWithinRanges(std::vector<Point> points, std::span<const Range> ranges, Value Point::*value,
                                      LaneReading atStart, LaneReading atEnd) {
    if (ranges.empty() || points.empty()) return points;
    std::ranges::stable_sort(points, {}, &Point::pos);
    const auto pointAt = [&](int64_t position, LaneReading reading) {
        Point point{};
        point.pos = position;
        point.*value = laneValueAt<Point, int64_t>(points, position, &Point::pos, value, reading);
        return point;
    };
    std::vector<Point> inside;
    for (const auto& [start, end] : ranges) {
        if (start >= end) continue;
        inside.push_back(pointAt(start, atStart));
        const auto first = std::ranges::upper_bound(points, start, {}, &Point::pos);
        const auto last = std::ranges::lower_bound(points, end, {}, &Point::pos);
        if (first < last) inside.insert(inside.end(), first, last);
        inside.push_back(pointAt(end, atEnd));
    }
    std::ranges::stable_sort(inside, {}, &Point::pos);
    return inside;
}

/// Whether a lane read as `reading` is the same without `point`, which stands between `before` and `after`: a ramp
/// when it lies on the straight line between them, a step when it has the value of the point before it. Whole values
/// are compared exactly; where that would overflow, the point counts.
template <typename Point, typename Position, typename Value>
bool changesNothing(const Point& before, const Point& point, const Point& after, Position Point::*pos,
                    Value Point::*value, LaneReading reading) {
    if (reading != LaneReading::linear) return point.*value == before.*value;
    if constexpr (std::is_integral_v<Value> && std::is_integral_v<Position>) {
        const int64_t rise = saturatingMultiply(saturatingSubtract(point.*value, before.*value),
                                                saturatingSubtract(after.*pos, before.*pos));
        const int64_t line = saturatingMultiply(saturatingSubtract(after.*value, before.*value),
                                                saturatingSubtract(point.*pos, before.*pos));
        const auto isExact = [](int64_t product) {
            return product != std::numeric_limits<int64_t>::max() && product != std::numeric_limits<int64_t>::min();
        };
        return isExact(rise) && isExact(line) && rise == line;
    } else {
        const double rise = (static_cast<double>(point.*value) - static_cast<double>(before.*value)) *
                            (static_cast<double>(after.*pos) - static_cast<double>(before.*pos));
        const double line = (static_cast<double>(after.*value) - static_cast<double>(before.*value)) *
                            (static_cast<double>(point.*pos) - static_cast<double>(before.*pos));
        return rise == line;
    }
}

/// A lane's points, which are in order of position, without those that change nothing as the lane is read. The first
/// and the last point stay.
template <typename Point, typename Position, typename Value>
std::vector<Point> withoutIdlePoints(const std::vector<Point>& points, Position Point::*pos, Value Point::*value,
                                     LaneReading reading) {
    if (points.size() <= 2) return points;
    std::vector<Point> kept{points.front()};
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        if (!changesNothing(kept.back(), points[i], points[i + 1], pos, value, reading)) kept.push_back(points[i]);
    }
    kept.push_back(points.back());
    return kept;
}

/// `limit` (2 or more) of the points, spread evenly over them, the first and the last among them.
template <typename Point>
std::vector<Point> evenlyThinned(const std::vector<Point>& points, size_t limit) {
    if (points.size() <= limit) return points;
    std::vector<Point> kept;
    kept.reserve(limit);
    const size_t last = points.size() - 1;
    const size_t gaps = limit - 1;
    for (size_t i = 0; i < limit; ++i) kept.push_back(points[(i * last + gaps / 2) / gaps]);
    return kept;
}

/// The factor for a gain in dB, and back. Silence is 0, and a factor that is not positive is silence.
double linearGain(double dB);
double decibels(double factor);

/// The range of a Pro Tools fader in tenths of a dB; the lower end is silence.
constexpr int64_t silentGainTenths = -1440;
constexpr int64_t loudestGainTenths = 120;

/// A gain as Pro Tools stores it, and back. NaN counts as silence.
int64_t rawGainTenths(double dB);
double gainFromRawTenths(int64_t raw);

}  // namespace quorvel
