#include "rpp/write/envelopes.hpp"

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"

namespace quorvel::rpp::write {
namespace {

double valueAt(int64_t position, const EnvelopePoints& points, bool hold) {
    if (position <= points.front().pos) return points.front().value;
    if (position >= points.back().pos) return points.back().value;
    const auto next = std::ranges::lower_bound(points, position, {}, &EnvelopePoint::pos);
    const EnvelopePoint& previous = *std::prev(next);
    if (hold) return previous.value;
    if (next->pos == position) return next->value;
    // In dB, a ramp to or from silence is silent all the way.
    if (std::isinf(previous.value)) return previous.value;
    return previous.value + (next->value - previous.value) *
                                static_cast<double>(saturatingSubtract(position, previous.pos)) /
                                static_cast<double>(saturatingSubtract(next->pos, previous.pos));
}

/// The value that a stepped envelope takes on at `position`, where a step there has been made.
double heldFrom(int64_t position, const EnvelopePoints& points) {
    const auto next = std::ranges::upper_bound(points, position, {}, &EnvelopePoint::pos);
    return (next == points.begin() ? next : std::prev(next))->value;
}

}  // namespace

std::optional<SampleRange> spotClipSpan(const Conversion& conversion, const TrackEntry& entry) {
    if (!conversion.isSpotting() || entry.clips.empty()) return std::nullopt;
    const SampleRange span{std::ranges::min(entry.clips, {}, &FadedClip::start).start,
                           std::ranges::max(entry.clips, {}, &FadedClip::end).end};
    return span.inSamples < span.outSamples ? std::optional(span) : std::nullopt;
}

EnvelopePoints pointsWithinRanges(EnvelopePoints points, std::vector<SampleRange> ranges, bool hold) {
    if (ranges.empty() || points.empty()) return points;
    std::ranges::stable_sort(points, {}, &EnvelopePoint::pos);
    std::ranges::stable_sort(ranges, {}, &SampleRange::inSamples);
    EnvelopePoints inside;
    for (const auto& [start, end] : ranges) {
        if (start >= end) continue;
        inside.push_back({start, hold ? heldFrom(start, points) : valueAt(start, points, false)});
        const auto first = std::ranges::upper_bound(points, start, {}, &EnvelopePoint::pos);
        const auto last = std::ranges::lower_bound(points, end, {}, &EnvelopePoint::pos);
        if (first < last) inside.insert(inside.end(), first, last);
        inside.push_back({end, valueAt(end, points, hold)});
    }
    return inside;
}

void beginEnvelope(RPPElement envelope, PointStyle style) {
    envelope.add("ACT", 1, -1);
    envelope.add("VIS", 1, 1, 1);
    envelope.add("LANEHEIGHT", 0, 0);
    envelope.add("ARM", 1);
    envelope.add("DEFSHAPE", style == PointStyle::square, -1, -1);
}

void writeEnvelope(RPPElement envelope, const EnvelopePoints& points, PointStyle style, const Conversion& conversion) {
    beginEnvelope(envelope, style);
    for (const auto& [position, value] : points) {
        if (style == PointStyle::linearInFull) {
            envelope.add("PT", conversion.timeAt(position), value, 0, 0, 0, 0, 0);
        } else {
            envelope.add("PT", conversion.timeAt(position), value, style == PointStyle::square);
        }
    }
}

void writeVolumeEnvelope(RPPElement envelope, EnvelopePoints points, double offsetDB, const Conversion& conversion) {
    for (EnvelopePoint& point : points) point.value = linearGain(point.value + offsetDB);
    writeEnvelope(envelope, points, PointStyle::linearInFull, conversion);
}

void writePanEnvelope(RPPElement envelope, EnvelopePoints points, PointStyle style, const Conversion& conversion) {
    for (EnvelopePoint& point : points) point.value /= -100;
    writeEnvelope(envelope, points, style, conversion);
}

void writeMuteEnvelope(RPPElement envelope, const Lane<MutePoint>& lane, std::optional<SampleRange> range,
                       const Conversion& conversion) {
    EnvelopePoints points = envelopePoints(lane, [](const MutePoint& point) { return !point.muted; });
    writeEnvelope(envelope, pointsWithinRanges(std::move(points), rangesOf(range), true), PointStyle::square,
                  conversion);
}

}  // namespace quorvel::rpp::write
