/*
 * Turns automation lanes into points at sample positions. `decodeLane` does the shared work of
 * picking the value width, converting ticks and settling lanes with no point or just one; the
 * volume, pan and mute decoders map its raw values to their own types. A missing lane gives no
 * points.
 */
#include "ptx/read/lanes.hpp"

#include <algorithm>

#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// Where a lane of the older layout that has no points keeps its value.
constexpr Field<int16_t> restingValue{20};

template <typename Value>
std::vector<ParameterPoint> storedPoints(const Block& lane) {
    return mapped(readLanePoints<Value>(lane.payload), [](auto point) {
        return ParameterPoint{point.pos, point.value};
    });
}

void placeInSamples(std::vector<ParameterPoint>& points, const SessionClock& clock) {
    for (ParameterPoint& point : points) {
        // The origin comes off before the conversion, and points that land before the start move
        // to 0.
        point.pos = std::max<int64_t>(clock.ticksToSamples(withoutTickOrigin(point.pos)), 0);
    }
}

bool isInTicks(const Block& lane) { return lane.read(laneRecord::isInTicks) == 1; }

}  // namespace

std::vector<ParameterPoint> decodeLane(const std::optional<Block>& lane, const SessionClock& clock) {
    if (!lane) return {};
    // A lane that counts no points still has a value, given as one point at 0.
    if (lane->read(laneRecord::pointCount) == 0u) return {{0, readOrZero(*lane, restingValue)}};

    auto points =
        lane->type == ContentType::parameterLane ? storedPoints<int32_t>(*lane) : storedPoints<int16_t>(*lane);
    if (isInTicks(*lane)) placeInSamples(points, clock);
    // A lone point holds for the whole lane: one at 48000 moves to 0, a pair at 48000 and 96000
    // stays.
    if (points.size() == 1) points.front().pos = 0;
    return points;
}

std::vector<VolumePoint> decodeVolumePoints(const std::optional<Block>& lane, const SessionClock& clock) {
    return mapped(decodeLane(lane, clock), [](ParameterPoint point) {
        return VolumePoint{point.pos, gainFromRawTenths(point.raw)};
    });
}

std::vector<PanPoint> decodePanPoints(const std::optional<Block>& lane, const SessionClock& clock) {
    return mapped(decodeLane(lane, clock), [](ParameterPoint point) { return PanPoint{point.pos, point.raw}; });
}

std::vector<MutePoint> decodeMutePoints(const std::optional<Block>& lane, const SessionClock& clock) {
    auto points = mapped(decodeLane(lane, clock), [](ParameterPoint point) {
        return MutePoint{point.pos, point.raw != 0};
    });
    // Points imply a lane, so the first test guards `*lane`. The flag can mute the first point but
    // not unmute it.
    if (!points.empty() && isInTicks(*lane) && readOrZero(*lane, laneRecord::firstMIDIMute) != 0) {
        points.front().muted = true;
    }
    return points;
}

}  // namespace quorvel::ptx::read
