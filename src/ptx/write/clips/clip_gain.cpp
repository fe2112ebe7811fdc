/*
 * Encodes the gain of one clip, constant or an envelope, as a tagged and length-prefixed entry of
 * positions and gains. gainPoints first brings both forms into one sorted list that starts at 0,
 * so makeClipGainEntry only has to write it out.
 */
#include "ptx/write/clips/clip_gain.hpp"

#include <algorithm>
#include <cmath>

#include "ptx/format/block_builder.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr auto entryTag = raw(0x01, 0x46, 0x01, 0x00);

/// The gain that stands for silence.
constexpr float lowestDB = silentGainTenths / 10.0f;

float storedGain(double dB) {
    if (std::isnan(dB) || dB == silenceDB) return lowestDB;
    // Converting a double beyond the range of float is undefined, so the clamp has to come before
    // the cast.
    constexpr double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(dB, -limit, limit));
}

/// The points in order, the first at 0, as many as an entry holds, with their gains as they are stored.
std::vector<PTXClipGainPoint> gainPoints(const PTXClipGain& gain, const LaneUse& use) {
    if (const double* dB = std::get_if<double>(&gain)) return {{0, storedGain(*dB)}};
    auto points = std::get<std::vector<PTXClipGainPoint>>(gain);
    // Stable, so that points at one position keep their order and a sudden jump in gain keeps its
    // direction.
    std::ranges::stable_sort(points, {}, &PTXClipGainPoint::sourceSamplePos);
    // From here on there is a first point, at 0 or earlier, which makes the calls to front()
    // valid.
    if (points.empty() || points.front().sourceSamplePos > 0) points.insert(points.begin(), PTXClipGainPoint{});
    if (points.front().sourceSamplePos < 0) {
        logWarning("{}: points before the start of the source moved to 0", use.name);
    }
    // Since the points are sorted, the first one beyond the 32-bit range starts the tail to drop.
    // The first point is never part of it.
    const auto beyond = std::ranges::find_if(points, [](const PTXClipGainPoint& point) {
        return point.sourceSamplePos > std::numeric_limits<uint32_t>::max();
    });
    if (beyond != points.end()) {
        logWarning("{}: {} points later than {} samples into the source were dropped, as an envelope cannot hold them",
                   use.name, std::distance(beyond, points.end()), std::numeric_limits<uint32_t>::max());
        points.erase(beyond, points.end());
    }
    // Points at -50, -10 and 200 end up at 0, 0 and 200, still in order.
    for (PTXClipGainPoint& point : points) {
        point.sourceSamplePos = std::max<int64_t>(point.sourceSamplePos, 0);
        point.db = storedGain(point.db);
    }
    limitPointCount(points, &PTXClipGainPoint::sourceSamplePos, &PTXClipGainPoint::db, use);
    return points;
}

}  // namespace

Bytes makeClipGainEntry(const PTXClipGain& gain, std::string_view clip) {
    const auto points = gainPoints(gain, {fmt::format("clip '{}' gain", clip)});
    // Segments lie between points, so four points make three segments and a constant gain makes
    // none.
    Bytes record = concat(u16(0), u32(std::ssize(points)), u16(sizeof(float)),
                          u16(std::ssize(points) - 1, "number of clip gain segments"), u32(0));
    for (const auto& [position, dB] : points) {
        appendParts(record, u32(position, "clip gain position"), f32(static_cast<float>(dB)));
    }
    // The length covers the record alone, not the tag or itself: 14 bytes of head and 8 for each
    // point, so 22 for a constant gain.
    return concat(entryTag, u32(std::ssize(record)), record);
}

}  // namespace quorvel::ptx::write
