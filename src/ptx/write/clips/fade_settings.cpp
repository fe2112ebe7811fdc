/*
 * Turns a fade into one block: an opening with the widths of two numbers, the offset and the
 * length in just those widths, then the kind, slope and curve. The entry function picks the widths
 * and hands over to one function per kind of fade, which fills a zeroed array that ends behind the
 * last field this kind uses. All three finish in the same block writer, which takes the widths
 * from the very values it writes.
 */
#include "ptx/write/clips/fade_settings.hpp"

#include <algorithm>

#include "ptx/format/clip_layout.hpp"
#include "ptx/write/pool/region_entry.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t steepestPreset = 2;
constexpr double greatestBend = 2;
constexpr size_t shortWidth = 2;
constexpr size_t longWidth = 3;

/// The short form of a crossfade stores the value of its outgoing half this much lower.
constexpr int64_t shortCrossfadeBias = 2;

/// The value that an S-curve crossfade stores where others store their bend.
constexpr int16_t sCurveCrossValue = 1;

bool isSCurve(const PTXFadeSpec& fade) { return fade.curve == PTXFadeCurve::sCurve; }

// True up to a length of 65535. The choice of widths and the choice of fields both ask here, so
// they cannot disagree about the form.
bool isShortCrossfade(const PTXFadeSpec& fade) { return fits<uint16_t>(fade.length); }

FadeSlopeCode slopeCode(const PTXFadeSpec& fade) {
    if (fade.curve == PTXFadeCurve::equalGain) return FadeSlopeCode::equalGain;
    // A standard fade in or out stores no slope, while a standard crossfade falls through to equal
    // power, as an S-curve does for every kind.
    const bool hasNone = fade.curve == PTXFadeCurve::standard && fade.type != PTXFadeType::crossfade;
    return hasNone ? FadeSlopeCode::none : FadeSlopeCode::equalPower;
}

int64_t presetOf(const PTXFadeSpec& fade) { return std::clamp(fade.shape, -steepestPreset, steepestPreset); }

// An S-curve takes the shape as a depth, so a negative shape becomes 0 here, where presetOf keeps
// its sign.
int64_t depthOf(const PTXFadeSpec& fade) { return std::clamp<int64_t>(fade.shape, 0, INT16_MAX); }

/// The fields of an entry behind its offset and length, as many bytes as reach to the end of its last field, with
/// its kind and slope set and the rest zero. Their size is known here, which costs less than any other.
template <size_t size>
std::array<uint8_t, size> fieldsOf(FadeKindCode kind, const PTXFadeSpec& fade) {
    std::array<uint8_t, size> fields{};
    writeField(fields, fadeEntry::kind, static_cast<uint8_t>(kind));
    writeField(fields, fadeEntry::slope, static_cast<uint8_t>(slopeCode(fade)));
    return fields;
}

/// A form and its value.
void writeCurve(MutableByteView fields, Field<uint8_t> form, Field<int16_t> value, FadeFormCode code, int64_t number) {
    writeField(fields, form, static_cast<uint8_t>(code));
    writeField(fields, value, clampedTo<int16_t>(number));
}

/// The whole entry is sized first and then written at once: a fade is written for every channel of every clip.
template <size_t size>
void appendSettingsBlock(Bytes& out, SizedValue offset, SizedValue length, const std::array<uint8_t, size>& fields) {
    static constexpr std::array<uint8_t, fadeEntry::tailLength> tail{};
    std::array<uint8_t, fadeEntry::values> head{};
    // The length's width goes into the high four bits and the offset's into the low four: a fade
    // out of 100000 samples needs three bytes for each, which gives 0x33.
    writeField(head, fadeEntry::widths, static_cast<uint8_t>(length.width() << 4 | offset.width()));
    appendBlock(out, ContentType::fadeSettingsEntry, 2, head, offset, length, fields, tail);
}

void appendFadeIn(Bytes& out, SizedValue length, const PTXFadeSpec& fade) {
    auto fields = fieldsOf<fadeEntry::inMirrorValue.end()>(FadeKindCode::in, fade);
    if (isSCurve(fade)) {
        writeCurve(fields, fadeEntry::inForm, fadeEntry::inValue, FadeFormCode::sCurve, depthOf(fade));
        writeCurve(fields, fadeEntry::inMirrorForm, fadeEntry::inMirrorValue, FadeFormCode::sCurve, depthOf(fade));
    } else {
        writeCurve(fields, fadeEntry::inForm, fadeEntry::inValue, FadeFormCode::preset, presetOf(fade));
        // The mirror is the negated preset after clamping: a shape of 5 stores 2 and then -2.
        writeCurve(fields, fadeEntry::inMirrorForm, fadeEntry::inMirrorValue, FadeFormCode::preset, -presetOf(fade));
    }
    appendSettingsBlock(out, {}, length, fields);
}

void appendFadeOut(Bytes& out, SizedValue length, const PTXFadeSpec& fade) {
    if (!isSCurve(fade)) {
        auto fields = fieldsOf<fadeEntry::outValue.end()>(FadeKindCode::out, fade);
        writeCurve(fields, fadeEntry::outForm, fadeEntry::outValue, FadeFormCode::preset, -presetOf(fade));
        // The length is passed as the offset too, because a fade out reaches back over its whole
        // length from its position.
        return appendSettingsBlock(out, length, length, fields);
    }
    auto fields = fieldsOf<fadeEntry::outSCurveMark.end()>(FadeKindCode::out, fade);
    // The bias comes off after clamping, and the floor of 0 keeps a shallow depth from turning
    // negative.
    const int64_t depth = std::max<int64_t>(depthOf(fade) - fadeEntry::outSCurveBias, 0);
    writeCurve(fields, fadeEntry::outForm, fadeEntry::outValue, FadeFormCode::sCurve, depth);
    writeField(fields, fadeEntry::outSCurveMark, static_cast<uint8_t>(FadeFormCode::sCurve));
    appendSettingsBlock(out, length, length, fields);
}

void appendCrossfade(Bytes& out, SizedValue offset, SizedValue length, const PTXFadeSpec& fade) {
    auto fields = fieldsOf<fadeEntry::crossValue.end()>(FadeKindCode::crossfade, fade);
    const int64_t bias = isShortCrossfade(fade) ? shortCrossfadeBias : 0;
    if (isSCurve(fade)) {
        // The two forms hold this curve in different fields. Through the bias the short one stores
        // -2 and the long one 0.
        if (isShortCrossfade(fade)) {
            writeCurve(fields, fadeEntry::shortSCurveForm, fadeEntry::shortSCurveValue, FadeFormCode::sCurve, -bias);
        } else {
            writeCurve(fields, fadeEntry::outForm, fadeEntry::outValue, FadeFormCode::sCurve, -bias);
        }
        writeField(fields, fadeEntry::crossValue, sCurveCrossValue);
        return appendSettingsBlock(out, offset, length, fields);
    }
    const int64_t bend =
        saturatingRound(std::clamp(fade.curvature, -greatestBend, greatestBend) * fadeEntry::bendScale);
    // Only this value carries the bias: a curvature of 0 in a short crossfade stores -2 here and 0
    // in crossValue.
    writeCurve(fields, fadeEntry::outForm, fadeEntry::outValue, FadeFormCode::standard, bend - bias);
    writeField(fields, fadeEntry::crossValue, clampedTo<int16_t>(bend));
    appendSettingsBlock(out, offset, length, fields);
}

}  // namespace

void appendFadeSettingsEntry(Bytes& out, const PTXFadeSpec& fade, int64_t offset) {
    // These are least widths, not fixed ones: from 65536 on shortLength takes three bytes as well,
    // and from 16777216 on both take four.
    const SizedValue shortLength{fade.length, shortWidth};
    const SizedValue longLength{fade.length, longWidth};
    if (fade.type == PTXFadeType::in) return appendFadeIn(out, isSCurve(fade) ? shortLength : longLength, fade);
    if (fade.type == PTXFadeType::out) return appendFadeOut(out, longLength, fade);
    const int64_t before = std::clamp<int64_t>(offset, 0, fade.length);
    if (isShortCrossfade(fade)) {
        // In the short form an offset of 0 takes no bytes at all, while the long form pads it to
        // the width of the length.
        return appendCrossfade(out, before > 0 ? SizedValue{before, 1} : SizedValue{}, shortLength, fade);
    }
    appendCrossfade(out, {before, longLength.width()}, longLength, fade);
}

Bytes makeFadeSettingsEntry(const PTXFadeSpec& fade, int64_t offset) {
    Bytes entry;
    appendFadeSettingsEntry(entry, fade, offset);
    return entry;
}

}  // namespace quorvel::ptx::write
