/*
 * Turns envelopes into lanes of volume, pan, mute and parameter points, and converts gains and
 * pans into the units of those lanes. Several lanes only hand collapsedLane a conversion for the
 * values. Where a pan conversion has a corner, insertingCrossings first adds a point there,
 * because converting the end points alone would lose the bend. The remaining lanes are built point
 * by point and leave out what is unusable or has no position.
 */
#include "rpp/map/automation.hpp"

#include <algorithm>
#include <array>

#include "support/numbers.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

constexpr double muteThreshold = 0.5;

std::vector<RPPEnvPoint> insertingCrossings(Envelope envelope, double level) {
    std::vector<RPPEnvPoint> points;
    for (const RPPEnvPoint& next : envelope) {
        // A square point holds its value until the next one, so nothing is crossed on the way.
        if (!points.empty() && points.back().shape != squareShape) {
            const RPPEnvPoint last = points.back();
            // The strict comparison skips a point that lies on the level and also two equal
            // values, which would divide by zero below.
            if (std::min(last.value, next.value) < level && level < std::max(last.value, next.value)) {
                // From 0 at 0 s to 1 at 4 s, the level 0.25 is crossed at 4 * 0.25 / 1 = 1 s.
                const double elapsed = (next.time - last.time) * (level - last.value) / (next.value - last.value);
                points.push_back({last.time + elapsed, level, last.shape});
            }
        }
        points.push_back(next);
    }
    return points;
}

}  // namespace

bool isUsable(const RPPEnvPoint& point) {
    constexpr double largest = 1e15;
    // A NaN fails both comparisons, so it is rejected along with infinities and huge numbers.
    return std::abs(point.time) < largest && std::abs(point.value) < largest;
}

std::vector<RPPEnvPoint> withHeldSteps(Envelope envelope, double sampleSeconds) {
    std::vector<RPPEnvPoint> points;
    points.reserve(envelope.size());
    // Points into the envelope and not into the result, which grows meanwhile.
    const RPPEnvPoint* step = nullptr;
    for (const RPPEnvPoint& point : envelope) {
        if (!isUsable(point)) {
            points.push_back(point);
            continue;
        }
        // Repeats the step's value one sample before the next point, so that a linear reading
        // stays level and then jumps instead of sloping all the way. A next point within one
        // sample leaves no room for it.
        if (step && point.time - sampleSeconds > step->time)
            points.push_back({point.time - sampleSeconds, step->value});
        step = point.shape == squareShape ? &point : nullptr;
        points.push_back(point);
    }
    return points;
}

std::vector<RPPEnvPoint> fromTheStart(Envelope envelope) {
    std::vector<RPPEnvPoint> points;
    std::ranges::copy_if(envelope, std::back_inserter(points), isUsable);
    const auto start = std::ranges::find_if(points, [](const RPPEnvPoint& point) { return point.time >= 0; });
    // Nothing needs cutting if no point lies before 0, and nothing can be interpolated if none
    // lies at or after it.
    if (start == points.begin() || start == points.end()) return points;
    const RPPEnvPoint before = *std::prev(start);
    // Worked out before the erase below removes the earlier points. With 0 at -1 s and 1 at 3 s,
    // the new point at 0 has the value 0.25.
    const RPPEnvPoint first{0,
                            laneValueAt<RPPEnvPoint, double>(std::array{before, *start}, 0, &RPPEnvPoint::time,
                                                             &RPPEnvPoint::value, LaneReading::linear),
                            before.shape};
    points.erase(points.begin(), start);
    // A point exactly at 0 already opens the lane.
    if (points.front().time > 0) points.insert(points.begin(), first);
    return points;
}

double faderDecibels(double gain) {
    // Written as a negation so that a NaN counts as silence too.
    if (!(gain > silentGain)) return static_cast<double>(silentGainTenths) / 10;
    // Rounds to tenths of a decibel: a gain of 0.5 is about -6.02 dB and gives -6.0.
    return static_cast<double>(std::max(saturatingRound(decibels(gain) * 10), silentGainTenths)) / 10;
}

// Drops the fraction toward zero: 0.559 gives 55 and -0.559 gives -55.
int64_t panPercent(double pan) { return saturatingTruncate(pan * 100); }

std::vector<PanPoint> constantPan(int64_t pan) { return {{.pan = pan}}; }

PanPair widenedPan(double pan, double width) {
    // Each side is clamped by itself: a pan of 0.5 with a width of 1 gives -50 and 100.
    return {panPercent(std::clamp(pan - width, -1.0, 1.0)), panPercent(std::clamp(pan + width, -1.0, 1.0))};
}

// Only one side moves at a time: 0 gives -100 and 100, 0.5 gives 0 and 100, and -0.5 gives -100
// and 0.
PanPair balancePan(double balance) {
    return {saturatingRound(std::max(0.0, balance) * 200 - 100), saturatingRound(std::min(0.0, balance) * 200 + 100)};
}

std::vector<VolumePoint> volumePoints(Envelope envelope, const TimeBase& time) {
    return collapsedLane<VolumePoint>(envelope, time, faderDecibels);
}

std::vector<PanPoint> panPoints(Envelope envelope, const TimeBase& time) {
    // The envelope's sign is opposite to the lane's, here and in the other pan lanes.
    return collapsedLane<PanPoint>(envelope, time, [](double value) { return panPercent(-value); });
}

std::vector<MutePoint> mutePoints(Envelope envelope, const TimeBase& time) {
    return collapsedLane<MutePoint>(envelope, time, [](double value) { return value <= muteThreshold; });
}

std::vector<MutePoint> mutePointsInTicks(Envelope envelope, const TimeBase& time) {
    std::vector<MutePoint> lane;
    for (const RPPEnvPoint& point : envelope) {
        const auto tick = time.ticks(point.time);
        if (tick && isUsable(point)) lane.push_back({*tick, point.value < muteThreshold});
    }
    return lane;
}

std::vector<ParameterLanePoint> parameterPoints(Envelope envelope, const TimeBase& time) {
    std::vector<ParameterLanePoint> lane;
    for (const RPPEnvPoint& point : fromTheStart(envelope)) {
        const auto position = time.lanePosition(point.time);
        if (position) lane.push_back({*position, point.value, point.shape});
    }
    return lane;
}

std::vector<PanPoint> widenedPanPoints(Envelope envelope, const TimeBase& time, double offset) {
    // The negated value plus the offset reaches 1 at offset - 1 and -1 at offset + 1, where the
    // clamp sets in. With an offset of 0.5, a line from 0 to -1 is at full pan from -0.5 on,
    // halfway along.
    const auto withCorners = insertingCrossings(insertingCrossings(envelope, offset - 1), offset + 1);
    return collapsedLane<PanPoint>(withCorners, time, [&](double value) { return widenedPan(-value, offset).right; });
}

std::vector<PanPoint> balancePanPoints(Envelope envelope, const TimeBase& time, int64_t PanPair::*channel) {
    // balancePan bends at 0, where one side stops moving and the other starts.
    return collapsedLane<PanPoint>(insertingCrossings(envelope, 0), time,
                                   [&](double value) { return balancePan(-value).*channel; });
}

Lane<VolumePoint> clipGainPoints(Envelope envelope, const TimeBase& time, double length, int64_t sourceIn,
                                 double dBOffset) {
    std::vector<RPPEnvPoint> points;
    std::ranges::copy_if(envelope, std::back_inserter(points), isUsable);
    if (points.empty()) return std::nullopt;
    // The held steps and the reading between points both compare neighbours, so the points must be
    // in order first.
    std::ranges::stable_sort(points, {}, &RPPEnvPoint::time);
    points = withHeldSteps(points, 1.0 / static_cast<double>(time.sampleRate()));

    const auto gainAt = [&](double seconds) {
        return laneValueAt<RPPEnvPoint, double>(points, seconds, &RPPEnvPoint::time, &RPPEnvPoint::value,
                                                LaneReading::linear);
    };
    std::vector<VolumePoint> lane;
    const auto add = [&](double seconds, double gain) {
        // Keeps the logarithm away from 0: silence becomes -100 dB before the offset is added.
        constexpr double leastGain = 0.00001;
        const int64_t position = saturatingAdd(time.samples(seconds).value_or(0), sourceIn);
        lane.push_back({position, decibels(std::max(gain, leastGain)) + dBOffset});
    };
    // The lane gets a point at both edges of the clip, with the gain the envelope has there.
    // Points at or beyond the edges are left out, so neither edge is written twice.
    add(0, gainAt(0));
    for (const RPPEnvPoint& point : points) {
        if (point.time > 0 && point.time < length) add(point.time, point.value);
    }
    add(length, gainAt(length));
    return lane;
}

}  // namespace quorvel::rpp::map
