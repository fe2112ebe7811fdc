#include "ptx/write/timeline/tempo_maps.hpp"

#include <algorithm>
#include <cmath>

#include "ptx/write/feature_writer_error.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx {
namespace {

auto storedTick(int64_t tick) {
    if (tick > INT64_MAX - tickOrigin) throw PTXFeatureWriterError::invalidInput("Tick {} is out of range", tick);
    return i64(tick + tickOrigin);
}

/// Only the first entry's sample counts: later ones lie where the tempo before them puts them.
Bytes constantTempo(const ZelTempoPoint& point, bool isFirst, int64_t originSample) {
    if (!std::isfinite(point.bpm) || point.bpm <= 0) {
        throw PTXFeatureWriterError::invalidInput("Invalid tempo {} at tick={}", point.bpm, point.tick);
    }
    const auto samplePosition = i64(isFirst ? originSample : 0);
    const Bytes position = chunk("TMS", 1, raw(0, isFirst), samplePosition, storedTick(point.tick), raw(0, isFirst));
    return chunk("Const", 1, position, f64(point.bpm), i64(ticksPerQuarterNote), u8(0));
}

/// A map lies in its ruler and again at the top level.
void replaceMap(ImageEdits& edits, ByteView image, ContentType ruler, ContentType map, const Bytes& newBlock) {
    edits.replace(requireChild(requireBlock(image, ruler), {map}), newBlock);
    edits.replace(requireBlock(image, map), newBlock);
}

}  // namespace

Bytes tempoMapBlock(std::span<const ZelTempoPoint> points, int64_t originSample) {
    constexpr double referenceSampleRate = 48000;
    Bytes entries;
    for (const ZelTempoPoint& point : points)
        appendParts(entries, u32(0), constantTempo(point, entries.empty(), originSample));
    return block(ContentType::tempoMap, 3, chunk("Tempo", 2, u32(std::ssize(points)), entries), zeros(9),
                 f64(referenceSampleRate));
}

Bytes meterMapBlock(std::span<const ZelMeterPoint> points) {
    const Bytes quarterNoteClick = concat(u16(1), u16(3), u32(0), u32(2), u32(3));
    Bytes entries;
    Bytes bars;
    for (const ZelMeterPoint& point : points) {
        const auto bar = u32(point.bar, "bar number");
        const auto numerator = u32(point.num, "meter numerator");
        const auto denominator = u32(point.denom, "meter denominator");
        if (point.num == 0 || point.denom == 0) {
            throw PTXFeatureWriterError::invalidInput("Invalid meter {}/{} at tick={}", point.num, point.denom,
                                                      point.tick);
        }
        appendParts(entries, storedTick(point.tick), bar, numerator, denominator, quarterNoteClick);
        appendParts(bars, bar, u32(1), zeros(8));
    }
    return block(ContentType::meterMap, 1, chunk("Meter", 2, u32(std::ssize(points)), entries, bars, storedTick(0)));
}

void planTempoMap(ImageEdits& edits, ByteView image, std::vector<ZelTempoPoint> points, int64_t originSample) {
    if (points.empty() || (points.size() == 1 && points.front().bpm == defaultBPM && originSample == 0)) return;
    std::ranges::stable_sort(points, {}, &ZelTempoPoint::tick);
    if (points.front().tick != 0) throw PTXFeatureWriterError::invalidInput("First tempo entry must be at tick=0");
    replaceMap(edits, image, ContentType::tempoRuler, ContentType::tempoMap, tempoMapBlock(points, originSample));
}

void planMeterMap(ImageEdits& edits, ByteView image, std::vector<ZelMeterPoint> points) {
    if (points.empty()) throw PTXFeatureWriterError::emptyInput("meterMap");
    if (points.size() == 1 && points.front().num == 4 && points.front().denom == 4) return;
    std::ranges::stable_sort(points, {}, &ZelMeterPoint::tick);
    replaceMap(edits, image, ContentType::meterRuler, ContentType::meterMap, meterMapBlock(points));
}

}  // namespace quorvel::ptx
