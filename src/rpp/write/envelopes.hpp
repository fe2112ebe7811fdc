#pragma once

#include <functional>

#include "rpp/write/conversion.hpp"
#include "rpp/write/element.hpp"
#include "support/collections.hpp"

namespace quorvel::rpp::write {

struct EnvelopePoint {
    int64_t pos = 0;
    double value = 0;
    bool operator==(const EnvelopePoint&) const = default;
};
using EnvelopePoints = std::vector<EnvelopePoint>;

/// The points of a lane, each with what `value` makes of it.
template <typename Point, typename Value>
EnvelopePoints envelopePoints(const Lane<Point>& lane, Value value) {
    if (!lane) return {};
    return mapped(*lane, [&](const Point& point) {
        return EnvelopePoint{point.pos, static_cast<double>(std::invoke(value, point))};
    });
}

/// While spotting, the stretch from the entry's first clip to its last; else none.
std::optional<SampleRange> spotClipSpan(const Conversion& conversion, const TrackEntry& entry);

/// The parts of an envelope inside the ranges, each with a point on both of its ends; an empty range gives nothing.
/// `hold` says that the envelope steps from point to point. Without ranges, all of it.
EnvelopePoints pointsWithinRanges(EnvelopePoints points, std::vector<SampleRange> ranges, bool hold = false);

/// The one range that spotting cuts a track's envelopes to, as a list.
inline std::vector<SampleRange> rangesOf(const std::optional<SampleRange>& range) {
    return range ? std::vector{*range} : std::vector<SampleRange>{};
}

/// What follows the time and the value on the point lines of an envelope.
enum class PointStyle { linear, linearInFull, square };

/// Fills an envelope's chunk with its settings, ready for its points. A bypassed envelope keeps its points but does not
/// play them.
void beginEnvelope(RPPElement envelope, PointStyle style, bool isBypassed = false);

/// Fills an envelope's chunk with its settings and with points on the session's timeline.
void writeEnvelope(RPPElement envelope, const EnvelopePoints& points, PointStyle style, const Conversion& conversion,
                   bool isBypassed = false);

/// A volume envelope from points in dB.
void writeVolumeEnvelope(RPPElement envelope, EnvelopePoints points, double offsetDB, const Conversion& conversion);

/// A pan envelope from Pro Tools pan values. REAPER's envelopes have left on top, so the sign turns.
void writePanEnvelope(RPPElement envelope, EnvelopePoints points, PointStyle style, const Conversion& conversion);

/// A mute envelope, cut to a range if one is given.
void writeMuteEnvelope(RPPElement envelope, const Lane<MutePoint>& lane, std::optional<SampleRange> range,
                       const Conversion& conversion, bool isBypassed = false);

}  // namespace quorvel::rpp::write
