/*
 * Writes the marker list and the tempo and meter maps as finished blocks. Markers are pieced
 * together from stretches of a compressed pattern, with the parts that depend on tracks, position,
 * colour and identifier put between or over them; the maps are built from plain values. Unusable
 * marker numbers and early marker positions are replaced with a warning, whereas invalid tempos,
 * meters and map ticks throw.
 */
#include "ptx/write/templates/map_blocks.hpp"

#include <cmath>

#include "platform/random.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/write/image/block_parts.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/templates/embedded_template.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A marker of a session with one track, without its last seven bytes.
constexpr std::string_view markerTemplate =
    "eJyLEmJQYWRgKFdgZGDmZGAAIoYAT2eF4BDHoBCGHT5cDCAAo8Hgw/7/yADG2w+VdoDRIEFGEIuRAQ2AZPDxhcFaopgZQLayqaJLowBMKWTHRTGCfa"
    "Tmwcigw/CM4QmcD1UL5MsBKXUYHzsAAA==";

/// The stretches of the template that every marker has.
struct Stretch {
    size_t offset;
    size_t length;
};
// Offsets count bytes of the inflated pattern. The gaps between the stretches, 94 to 98 and 150 to
// 170, belong to its one track and are written anew for the real track count.
constexpr Stretch zoomAndRolls{44, 50};
constexpr Stretch recalledSettings{99, 51};
constexpr Stretch closing{171, 120};

/// In the closing stretch.
constexpr size_t markerIdentifier = 23;
constexpr size_t colorPayload = 60;

// The marker's own number wins while it fits 16 bits. Places count from 1, so 70000 on the second
// marker becomes 2.
int64_t numberOf(const ZelMarker& marker, int64_t place) {
    const int64_t number = marker.number.value_or(place);
    if (fits<uint16_t>(number)) return number;
    logWarning("marker '{}' cannot have the number {} — written as {}", marker.name, number, place);
    return place;
}

// A tick position takes precedence over the sample position, and the unit follows that choice even
// when the value was raised to 0.
auto positionOf(const ZelMarker& marker) {
    int64_t position = marker.tickPosition.value_or(marker.position);
    if (position < 0) {
        logWarning("marker '{}' lies before the session start — moved there", marker.name);
        position = 0;
    }
    return marker.tickPosition ? tickPosition(position) : amountIn(PositionUnit::samples, position);
}

Bytes closingOf(const ZelMarker& marker, ByteView pattern) {
    // Works on a copy, since the same pattern serves the next marker. Without a colour, the
    // pattern's own colour bytes stay.
    Bytes bytes = toBytes(clampedSlice(pattern, closing.offset, closing.length));
    writeBytes(bytes, markerIdentifier, randomBytes<16>());
    if (marker.color) {
        writeField(bytes, markerColor::red.from(colorPayload), marker.color->r);
        writeField(bytes, markerColor::green.from(colorPayload), marker.color->g);
        writeField(bytes, markerColor::blue.from(colorPayload), marker.color->b);
    }
    return bytes;
}

void appendMarkers(Bytes& list, std::span<const ZelMarker> markers, int64_t trackCount) {
    const auto pattern = decodeEmbeddedTemplate(markerTemplate);
    if (!pattern) throw PTXFeatureWriterError::templateNotFound("marker");
    const auto part = [&](Stretch stretch) { return clampedSlice(*pattern, stretch.offset, stretch.length); };
    // Depends on the track count alone, so one copy serves all the markers. With one track, the
    // count and a single zero byte take the five bytes from 94 to 98; a second track adds one more
    // zero here and one more block after the recalled settings.
    const Bytes views = concat(part(zoomAndRolls), u32(trackCount), zeros(trackCount), part(recalledSettings),
                               u32(trackCount), repeated(trackCount, unnamedBlock(0x2506, 3, unset(4), u32(0))));
    int64_t place = 0;
    for (const ZelMarker& marker : markers) {
        const bool isTickBased = marker.tickPosition.has_value();
        const auto position = positionOf(marker);
        appendBlock(list, ContentType::marker, 18, u16(numberOf(marker, ++place), "marker number"),
                    raw(isTickBased ? 1 : 3, 9, 0, 0), text(marker.name), position, position, views,
                    closingOf(marker, *pattern), u8(isTickBased), zeros(7));
    }
}

auto storedTick(int64_t tick) {
    // Compared before adding, because a signed sum past INT64_MAX is undefined.
    if (tick > INT64_MAX - tickOrigin) throw PTXFeatureWriterError::invalidInput("Tick {} is out of range", tick);
    return i64(tick + tickOrigin);
}

/// Only the first entry's sample counts: later ones lie where the tempo before them puts them.
Bytes constantTempo(const ZelTempoPoint& point, bool isFirst, int64_t originSample) {
    // NaN compares false with 0 and infinity lies above it, so the sign test alone would let both
    // through.
    if (!std::isfinite(point.bpm) || point.bpm <= 0) {
        throw PTXFeatureWriterError::invalidInput("Invalid tempo {} at tick={}", point.bpm, point.tick);
    }
    const auto samplePosition = i64(isFirst ? originSample : 0);
    const Bytes position = chunk("TMS", 1, raw(0, isFirst), samplePosition, storedTick(point.tick), raw(0, isFirst));
    return chunk("Const", 1, position, f64(point.bpm), i64(ticksPerQuarterNote), u8(0));
}

}  // namespace

Bytes markerListBlock(std::span<const ZelMarker> markers, int64_t trackCount) {
    Bytes list;
    const size_t start = openBlock(list, ContentType::markerList, 5);
    appendPart(list, u32(std::ssize(markers)));
    // Without markers the pattern is not even decoded, and the block holds a count of 0 and the
    // zeros.
    if (!markers.empty()) appendMarkers(list, markers, trackCount);
    appendZeros(list, 8);
    closeBlock(list, start);
    return list;
}

Bytes tempoMapBlock(std::span<const ZelTempoPoint> points, int64_t sampleRate, int64_t originSample) {
    Bytes entries;
    // An empty buffer marks the first point. From then on it holds at least the leading u32, so
    // later points store sample 0.
    for (const ZelTempoPoint& point : points)
        appendParts(entries, u32(0), constantTempo(point, entries.empty(), originSample));
    return block(ContentType::tempoMap, 3, chunk("Tempo", 2, u32(std::ssize(points)), entries), zeros(9),
                 f64(static_cast<double>(sampleRate)));
}

Bytes meterMapBlock(std::span<const ZelMeterPoint> points) {
    const Bytes quarterNoteClick = concat(u16(1), u16(3), u32(0), u32(2), u32(3));
    Bytes entries;
    // Each point goes into two lists in the same order, which are written one after the other
    // under a single count.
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

}  // namespace quorvel::ptx::write
