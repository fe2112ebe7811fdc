#include "ptx/write/timeline/markers.hpp"

#include "platform/random.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/templates/embedded_template.hpp"
#include "ptx/write/templates/template_parts.hpp"
#include "support/log.hpp"

namespace quorvel::ptx {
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
constexpr Stretch zoomAndRolls{44, 50};
constexpr Stretch recalledSettings{99, 51};
constexpr Stretch closing{171, 120};

/// In the closing stretch.
constexpr size_t markerIdentifier = 23;
constexpr size_t colorPayload = 60;

int64_t numberOf(const ZelMarker& marker, int64_t place) {
    const int64_t number = marker.number.value_or(place);
    if (fits<uint16_t>(number)) return number;
    logWarning("marker '{}' cannot have the number {} — written as {}", marker.name, number, place);
    return place;
}

auto positionOf(const ZelMarker& marker) {
    int64_t position = marker.tickPosition.value_or(marker.position);
    if (position < 0) {
        logWarning("marker '{}' lies before the session start — moved there", marker.name);
        position = 0;
    }
    return marker.tickPosition ? tickPosition(position) : amountIn(PositionUnit::samples, position);
}

Bytes closingOf(const ZelMarker& marker, ByteView pattern) {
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

}  // namespace

Bytes markerListBlock(std::span<const ZelMarker> markers, int64_t trackCount) {
    Bytes list;
    const size_t start = openBlock(list, ContentType::markerList, 5);
    appendPart(list, u32(std::ssize(markers)));
    if (!markers.empty()) appendMarkers(list, markers, trackCount);
    appendZeros(list, 8);
    closeBlock(list, start);
    return list;
}

void planMarkers(ImageEdits& edits, ByteView image, std::span<const ZelMarker> markers) {
    if (markers.empty()) return;
    const int64_t trackCount = requireBlock(image, ContentType::channelStripList).read(listCount).value_or(0);
    edits.replace(requireBlock(image, ContentType::markerList), markerListBlock(markers, trackCount));
}

}  // namespace quorvel::ptx
