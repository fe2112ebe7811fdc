#include "ptx/write/strips/lane_encoding.hpp"

#include <algorithm>
#include <limits>

#include "ptx/format/block_builder.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t valueWidth = 2;
constexpr int64_t pointWidth = 4 + valueWidth;
constexpr int64_t onePointRecordSize = 20;

auto laneValue(const SpecPoint& point) { return stored<int16_t>(clampedTo<int16_t>(point.raw)); }

void sortByPosition(std::vector<SpecPoint>& points, const LaneUse& use) {
    if (!std::ranges::is_sorted(points, {}, &SpecPoint::pos)) std::ranges::stable_sort(points, {}, &SpecPoint::pos);
    if (points.front().pos < 0) {
        logWarning("{}: automation before the start of the session was moved to its start", use.name);
    }
}

/// `limitPointCount` for a sorted lane whose first point lies at the start, whatever its position.
void limitLanePointCount(std::vector<SpecPoint>& points, const LaneUse& use) {
    if (points.size() <= mostLanePoints) return;
    // Judged as they are stored, so that values that clamp alike and positions before the start count as equal.
    for (SpecPoint& point : points) {
        point.pos = std::max<int64_t>(point.pos, 0);
        point.raw = clampedTo<int16_t>(point.raw);
    }
    points.front().pos = 0;
    limitPointCount(points, &SpecPoint::pos, &SpecPoint::raw, use);
}

/// The first point lies at the start of the session, whatever its position.
Bytes encodeLane(std::span<const SpecPoint> points, bool isInTicks) {
    const auto later = points.subspan(1);
    Bytes out;
    out.reserve(blockHeader::length + laneRecord::firstValue + points.size() * pointWidth);
    const size_t start = openBlock(out, ContentType::lane, 1);
    const auto segments = u16(std::ssize(later), "number of automation points");
    appendParts(out, raw(0x01, 0x46, 0x01, 0x00), u32(onePointRecordSize + std::ssize(later) * pointWidth),
                u16(isInTicks), u32(std::ssize(points)), u16(valueWidth), segments, i64(isInTicks ? tickOrigin : 0),
                laneValue(points.front()));
    for (const SpecPoint& point : later) {
        appendParts(out, u32(std::max<int64_t>(point.pos, 0), "automation position"), laneValue(point));
    }
    appendZeros(out, 2);
    closeBlock(out, start);
    return out;
}

bool isHeld(const SpecPoint& point) { return point.pos <= std::numeric_limits<uint32_t>::max(); }

/// Drops the points of a sorted lane that lie beyond what a lane can hold; the first value stays.
void dropUnheldPoints(std::vector<SpecPoint>& points, const LaneUse& use) {
    const auto beyond = std::ranges::find_if_not(points, isHeld);
    if (beyond == points.end()) return;
    logWarning("{}: {} automation points later than {} samples were dropped, as a lane cannot hold them", use.name,
               std::distance(beyond, points.end()), std::numeric_limits<uint32_t>::max());
    const SpecPoint first = points.front();
    points.erase(beyond, points.end());
    if (points.empty()) points.push_back({.raw = first.raw});
}

}  // namespace

std::string laneOwner(const PTXTrackSpec& track) { return fmt::format("track '{}'", track.name); }

std::string laneOwner(const PTXTrackSpec& track, const PTXSendSpec& send) {
    return fmt::format("{} send to '{}'", laneOwner(track), send.bus);
}

Bytes restingLaneBlock(int64_t value) { return encodeLane(std::array{SpecPoint{.raw = value}}, false); }

Bytes restingTickLaneBlock(int64_t value) { return encodeLane(std::array{SpecPoint{.raw = value}}, true); }

Bytes laneBlock(std::vector<SpecPoint> points, const LaneUse& use) {
    sortByPosition(points, use);
    dropUnheldPoints(points, use);
    if (points.front().pos != 0) points.insert(points.begin(), SpecPoint{.raw = points.front().raw});
    limitLanePointCount(points, use);
    return encodeLane(points, false);
}

Bytes tickLaneBlock(std::vector<SpecPoint> points, const TempoTimeline& timeline, const LaneUse& use) {
    // Ticks before bar 1 are below 0, which a lane in ticks cannot hold, though the session may: such a lane is
    // written in samples, and only what lies before the session's start is moved.
    if (!std::ranges::is_sorted(points, {}, &SpecPoint::pos)) std::ranges::stable_sort(points, {}, &SpecPoint::pos);
    if (std::ranges::all_of(points, [](const SpecPoint& point) { return point.pos >= 0 && isHeld(point); })) {
        limitLanePointCount(points, use);
        return encodeLane(points, true);
    }
    for (SpecPoint& point : points) point.pos = timeline.ticksToSamples(point.pos);
    // The first point holds from the start, as in ticks.
    sortByPosition(points, use);
    points.front().pos = 0;
    return laneBlock(std::move(points), use);
}

}  // namespace quorvel::ptx::write
