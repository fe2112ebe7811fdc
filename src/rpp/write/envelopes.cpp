/*
 * Turns lanes of automation points into envelope chunks. A caller maps a lane to `EnvelopePoints`,
 * cuts them to ranges of samples if need be, and hands them to a writer. The volume, pan and mute
 * writers first bring the values to the scale that the chunk takes, then end in `writeEnvelope`,
 * which writes the settings before the points and turns positions into times through the
 * conversion.
 */
#include "rpp/write/envelopes.hpp"

#include <algorithm>

namespace quorvel::rpp::write {
std::optional<SampleRange> spotClipSpan(const Conversion& conversion, const TrackEntry& entry) {
    if (!conversion.isSpotting() || entry.clips().empty()) return std::nullopt;
    // The latest end is sought apart from the latest start, as a long clip may outlast one that
    // starts after it: clips at 0–100 and 20–50 span 0–100.
    const SampleRange span{std::ranges::min(entry.clips(), {}, &FadedClip::start).start,
                           std::ranges::max(entry.clips(), {}, &FadedClip::end).end};
    return span.inSamples < span.outSamples ? std::optional(span) : std::nullopt;
}

EnvelopePoints pointsWithinRanges(EnvelopePoints points, std::vector<SampleRange> ranges, bool hold) {
    return quorvel::pointsWithinRanges(std::move(points), std::span<const SampleRange>(ranges), &EnvelopePoint::value,
                                       hold ? LaneReading::stepOn : LaneReading::linear,
                                       hold ? LaneReading::stepBefore : LaneReading::linear);
}

void beginEnvelope(RPPElement envelope, PointStyle style, bool isBypassed) {
    envelope.add("ACT", int{!isBypassed}, -1);
    envelope.add("VIS", 1, 1, 1);
    envelope.add("LANEHEIGHT", 0, 0);
    envelope.add("ARM", 1);
    envelope.add("DEFSHAPE", style == PointStyle::square, -1, -1);
}

void writeEnvelope(RPPElement envelope, const EnvelopePoints& points, PointStyle style, const Conversion& conversion,
                   bool isBypassed) {
    beginEnvelope(envelope, style, isBypassed);
    for (const auto& [position, value] : points) {
        if (style == PointStyle::linearInFull) {
            envelope.add("PT", conversion.timeAt(position), value, 0, 0, 0, 0, 0);
        } else {
            // The shape is 1 for a square envelope and 0 for a linear one, as in its DEFSHAPE
            // line.
            envelope.add("PT", conversion.timeAt(position), value, style == PointStyle::square);
        }
    }
}

void writeVolumeEnvelope(RPPElement envelope, EnvelopePoints points, double offsetDB, const Conversion& conversion) {
    // The offset is added while the value is still in dB, so that it scales the gain: -6 dB with
    // an offset of 6 becomes a gain of 1.
    for (EnvelopePoint& point : points) point.value = linearGain(point.value + offsetDB);
    writeEnvelope(envelope, points, PointStyle::linearInFull, conversion);
}

void writePanEnvelope(RPPElement envelope, EnvelopePoints points, PointStyle style, const Conversion& conversion) {
    // Full right, 100, becomes -1, and -50 becomes 0.5.
    for (EnvelopePoint& point : points) point.value /= -100;
    writeEnvelope(envelope, points, style, conversion);
}

void writeMuteEnvelope(RPPElement envelope, const Lane<MutePoint>& lane, std::optional<SampleRange> range,
                       const Conversion& conversion, bool isBypassed) {
    // An envelope value of 1 means that the track sounds and 0 that it is muted, hence the
    // negation. The cut below holds values, so that the ends of the range get 0 or 1 and nothing
    // between.
    EnvelopePoints points = envelopePoints(lane, [](const MutePoint& point) { return !point.muted; });
    writeEnvelope(envelope, pointsWithinRanges(std::move(points), rangesOf(range), true), PointStyle::square,
                  conversion, isBypassed);
}

}  // namespace quorvel::rpp::write
