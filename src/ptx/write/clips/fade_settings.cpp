#include "ptx/write/clips/fade_settings.hpp"

#include <algorithm>

#include "ptx/format/clip_layout.hpp"
#include "ptx/write/clips/region_entry.hpp"

namespace quorvel::ptx {
namespace {

constexpr int64_t steepestPreset = 2;
constexpr double greatestBend = 2;
constexpr size_t shortWidth = 2;
constexpr size_t longWidth = 3;

/// The short form of a crossfade stores the value of its outgoing half this much lower.
constexpr int64_t shortCrossfadeBias = 2;

bool isSCurve(const PTXFadeSpec& fade) { return fade.curve == PTXFadeCurve::sCurve; }

bool isShortCrossfade(const PTXFadeSpec& fade) { return fits<uint16_t>(fade.length); }

FadeSlopeCode slopeCode(const PTXFadeSpec& fade) {
    if (fade.curve == PTXFadeCurve::equalGain) return FadeSlopeCode::equalGain;
    const bool hasNone = fade.curve == PTXFadeCurve::standard && fade.type != PTXFadeType::crossfade;
    return hasNone ? FadeSlopeCode::none : FadeSlopeCode::equalPower;
}

int64_t presetOf(const PTXFadeSpec& fade) { return std::clamp(fade.shape, -steepestPreset, steepestPreset); }

int64_t depthOf(const PTXFadeSpec& fade) { return std::clamp<int64_t>(fade.shape, 0, INT16_MAX); }

Bytes curveOf(FadeFormCode form, int64_t value) { return concat(raw(form), i16(clampedTo<int16_t>(value))); }

Bytes fadeInShape(const PTXFadeSpec& fade) {
    const Bytes head = concat(raw(FadeKindCode::in, slopeCode(fade)), zeros(4));
    if (isSCurve(fade)) {
        return concat(head, curveOf(FadeFormCode::sCurve, depthOf(fade)), curveOf(FadeFormCode::sCurve, depthOf(fade)));
    }
    return concat(head, curveOf(FadeFormCode::preset, presetOf(fade)), curveOf(FadeFormCode::preset, -presetOf(fade)));
}

Bytes fadeOutShape(const PTXFadeSpec& fade) {
    const Bytes head = concat(raw(FadeKindCode::out, slopeCode(fade)), zeros(10));
    if (!isSCurve(fade)) return concat(head, curveOf(FadeFormCode::preset, -presetOf(fade)));
    const int64_t depth = std::max<int64_t>(depthOf(fade) - fadeEntry::outSCurveBias, 0);
    return concat(head, curveOf(FadeFormCode::sCurve, depth), raw(FadeFormCode::sCurve));
}

Bytes crossfadeShape(const PTXFadeSpec& fade) {
    const Bytes head = concat(raw(FadeKindCode::crossfade, slopeCode(fade)), zeros(10));
    const int64_t bias = isShortCrossfade(fade) ? shortCrossfadeBias : 0;
    if (isSCurve(fade)) {
        // The short form has its curve one byte later than any other.
        const size_t lead = isShortCrossfade(fade) ? 1 : 0;
        return concat(head, zeros(lead), curveOf(FadeFormCode::sCurve, -bias), zeros(5 - lead), i16(1));
    }
    const int64_t bend =
        saturatingRound(std::clamp(fade.curvature, -greatestBend, greatestBend) * fadeEntry::bendScale);
    return concat(head, curveOf(FadeFormCode::standard, bend - bias), zeros(5), i16(clampedTo<int16_t>(bend)));
}

Bytes settingsBlock(SizedValue offset, SizedValue length, const Bytes& shape) {
    return block(ContentType::fadeSettingsEntry, 2, zeros(5), raw(length.width() << 4 | offset.width()), zeros(2),
                 offset, length, shape, zeros(7));
}

}  // namespace

Bytes makeFadeSettingsEntry(const PTXFadeSpec& fade, int64_t offset) {
    const SizedValue shortLength{fade.length, shortWidth};
    const SizedValue longLength{fade.length, longWidth};
    if (fade.type == PTXFadeType::in) {
        return settingsBlock({}, isSCurve(fade) ? shortLength : longLength, fadeInShape(fade));
    }
    if (fade.type == PTXFadeType::out) return settingsBlock(longLength, longLength, fadeOutShape(fade));
    const int64_t before = std::clamp<int64_t>(offset, 0, fade.length);
    if (isShortCrossfade(fade)) {
        return settingsBlock(before > 0 ? SizedValue{before, 1} : SizedValue{}, shortLength, crossfadeShape(fade));
    }
    return settingsBlock({before, longLength.width()}, longLength, crossfadeShape(fade));
}

}  // namespace quorvel::ptx
