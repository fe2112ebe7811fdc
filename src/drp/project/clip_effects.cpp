/*
 * Turns an effect blob into a clip's gain, gain keyframes and fades. The decoded payload is first
 * flattened into records, one per list entry that names a filter type, which hold views of the
 * keyframe bytes rather than copies. applyClipEffects then walks the records twice: once for gain
 * and fade lengths, then for the curves, which need an existing fade to bend. Gains and fade
 * lengths that are not finite are dropped while reading.
 */
#include "drp/project/clip_effects.hpp"

#include <algorithm>
#include <cmath>

#include "drp/project/blob_decoding.hpp"

namespace quorvel::drp {
namespace {

enum FilterType : uint64_t { gain = 95, fadeInLength = 97, fadeOutLength = 98, fadeInCurve = 99, fadeOutCurve = 100 };

struct EffectFilterRecord {
    std::optional<uint64_t> filterType;
    std::optional<double> value;
    std::optional<DrpCurvePoint> curvePoint;
    std::optional<ByteView> keyframeData;
};

/// A keyframe. The first follows a four-byte header.
namespace slot {
constexpr size_t first = 4;
constexpr Field<uint32_t> frame{0};
constexpr Field<uint8_t> type{6};
constexpr Field<uint8_t> form{7};
constexpr Field<double> gainDb{8};
constexpr uint8_t shortForm = 0;
constexpr uint8_t longForm = 2;  ///< Eight more bytes follow the gain.
}  // namespace slot

std::optional<double> finite(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Both results are cleared first, so when an entry carries several parameters the last one counts,
// even if it holds nothing usable. Within a parameter the first match ends the search; a point is
// big-endian, a plain value little-endian.
void readParameter(ByteView message, EffectFilterRecord& record) {
    record.value.reset();
    record.curvePoint.reset();
    ProtoWireReader reader{leadingMessage(message, 1).value_or(ByteView{})};
    while (const auto field = reader.readField()) {
        if (field->is(7, WireField::bytes) && field->data.size() == 2 * sizeof(double)) {
            record.curvePoint = {*readBE<double>(field->data, 0), *readBE<double>(field->data, sizeof(double))};
            return;
        }
        if (field->is(2, WireField::fixed64)) {
            record.value = finite(readLE<double>(field->data, 0));
            return;
        }
    }
}

std::vector<EffectFilterRecord> parseEffectFilterRecords(ByteView payload) {
    std::vector<EffectFilterRecord> records;
    for (ProtoWireReader list{leadingMessage(payload, 1).value_or(payload)}; const auto entry = list.readField();) {
        if (!entry->is(9, WireField::bytes)) continue;
        EffectFilterRecord record;
        for (ProtoWireReader reader{entry->data}; const auto field = reader.readField();) {
            if (field->is(1, WireField::varint)) record.filterType = field->value;
            if (field->is(3, WireField::bytes)) readParameter(field->data, record);
            if (field->is(10, WireField::bytes)) record.keyframeData = field->data;
        }
        if (record.filterType) records.push_back(record);
    }
    return records;
}

std::vector<DrpGainKeyframe> decodeGainKeyframes(ByteView data) {
    // The form of the first keyframe fixes the stride for the whole list: 16 bytes when short, 24
    // when long.
    const bool isShort = readField(data, slot::form.from(slot::first)) == slot::shortForm;
    const size_t stride = slot::gainDb.end() + (isShort ? 0 : 8);

    std::vector<DrpGainKeyframe> keyframes;
    for (size_t at = slot::first; const auto record = slice(data, at, slot::gainDb.end());) {
        const uint8_t type = *readField(*record, slot::type);
        const bool isSlot =
            type >= 12 && type <= 15 && readField(*record, slot::form) == (isShort ? slot::shortForm : slot::longForm);
        if (const auto gainDb = finite(readField(*record, slot::gainDb)); isSlot && gainDb) {
            keyframes.push_back({static_cast<double>(*readField(*record, slot::frame)), *gainDb});
        }
        // A recognised keyframe is stepped over whole, even if its gain was not finite. So is the
        // first one, whatever its type; after it, bytes that do not match are passed one at a time
        // until a keyframe fits again.
        at += isSlot || at == slot::first ? stride : 1;
    }
    std::ranges::stable_sort(keyframes, {}, &DrpGainKeyframe::position);
    return keyframes;
}

/// The handle of a straight fade rests at (50, -60); its larger distance from there gives the shape.
void bend(HeapOptional<DrpFade>& fade, const std::optional<DrpCurvePoint>& handle, double verticalRange) {
    if (!fade || !handle) return;
    const double dx = handle->x - 50;
    const double dy = -60 - handle->y;
    // The sign of verticalRange mirrors the two fades. A handle at (50, -15) has dy = -45: with 60
    // that gives -0.75 and shape -2, with -60 it gives 0.75 and shape 2. A handle at (74.5, -60)
    // gives 24.5 / 49 = 0.5 and shape 1 for both.
    const double bend = std::abs(dx) >= std::abs(dy) ? dx / 49 : dy / verticalRange;
    fade->curvePoint = handle;
    fade->shape = (std::abs(bend) < 0.25 ? 0 : std::abs(bend) < 0.65 ? 1 : 2) * (bend > 0 ? 1 : -1);
}

std::optional<DrpFade> fadeOf(const EffectFilterRecord& record) {
    if (!record.value) return std::nullopt;
    return DrpFade{*record.value};
}

}  // namespace

void applyClipEffects(ByteView blob, DrpClip& clip) {
    // The records hold views into this payload, so it has to stay alive until the last of them is
    // read.
    const Bytes payload = decodeFieldsBlob(blob);
    const auto records = parseEffectFilterRecords(payload);
    for (const EffectFilterRecord& record : records) {
        if (record.filterType == gain && record.value) clip.gainDb = record.value;
        if (record.filterType == gain && record.keyframeData)
            clip.gainKeyframes = decodeGainKeyframes(*record.keyframeData);
        if (record.filterType == fadeInLength) clip.fadeIn = fadeOf(record);
        if (record.filterType == fadeOutLength) clip.fadeOut = fadeOf(record);
    }
    // A curve may be stored before the length of its fade.
    for (const EffectFilterRecord& record : records) {
        if (record.filterType == fadeInCurve) bend(clip.fadeIn, record.curvePoint, 60);
        if (record.filterType == fadeOutCurve) bend(clip.fadeOut, record.curvePoint, -60);
    }
}

}  // namespace quorvel::drp
