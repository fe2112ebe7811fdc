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

bool isSCurve(const PTXFadeSpec& fade) { return fade.curve == PTXFadeCurve::sCurve; }

bool isShortCrossfade(const PTXFadeSpec& fade) { return fits<uint16_t>(fade.length); }

FadeSlopeCode slopeCode(const PTXFadeSpec& fade) {
    if (fade.curve == PTXFadeCurve::equalGain) return FadeSlopeCode::equalGain;
    const bool hasNone = fade.curve == PTXFadeCurve::standard && fade.type != PTXFadeType::crossfade;
    return hasNone ? FadeSlopeCode::none : FadeSlopeCode::equalPower;
}

int64_t presetOf(const PTXFadeSpec& fade) { return std::clamp(fade.shape, -steepestPreset, steepestPreset); }

int64_t depthOf(const PTXFadeSpec& fade) { return std::clamp<int64_t>(fade.shape, 0, INT16_MAX); }

/// A run of zeros of a width known here, which costs less to write than one of any width.
template <size_t count>
constexpr std::array<uint8_t, count> zeroBytes{};

/// A form and its value.
using Curve = std::array<uint8_t, 3>;

Curve curveOf(FadeFormCode form, int64_t value) {
    const auto stored = i16(clampedTo<int16_t>(value));
    return {static_cast<uint8_t>(form), stored[0], stored[1]};
}

/// The whole entry is sized first and then written at once: a fade is written for every channel of every clip.
template <typename... Shape>
void appendSettingsBlock(Bytes& out, SizedValue offset, SizedValue length, const Shape&... shape) {
    appendBlock(out, ContentType::fadeSettingsEntry, 2, zeroBytes<5>, raw(length.width() << 4 | offset.width()),
                zeroBytes<2>, offset, length, shape..., zeroBytes<7>);
}

void appendFadeIn(Bytes& out, SizedValue length, const PTXFadeSpec& fade) {
    const auto head = raw(FadeKindCode::in, slopeCode(fade));
    if (isSCurve(fade)) {
        const Curve curve = curveOf(FadeFormCode::sCurve, depthOf(fade));
        appendSettingsBlock(out, {}, length, head, zeroBytes<4>, curve, curve);
        return;
    }
    appendSettingsBlock(out, {}, length, head, zeroBytes<4>, curveOf(FadeFormCode::preset, presetOf(fade)),
                        curveOf(FadeFormCode::preset, -presetOf(fade)));
}

void appendFadeOut(Bytes& out, SizedValue length, const PTXFadeSpec& fade) {
    const auto head = raw(FadeKindCode::out, slopeCode(fade));
    if (!isSCurve(fade)) {
        appendSettingsBlock(out, length, length, head, zeroBytes<10>, curveOf(FadeFormCode::preset, -presetOf(fade)));
        return;
    }
    const int64_t depth = std::max<int64_t>(depthOf(fade) - fadeEntry::outSCurveBias, 0);
    appendSettingsBlock(out, length, length, head, zeroBytes<10>, curveOf(FadeFormCode::sCurve, depth),
                        raw(FadeFormCode::sCurve));
}

void appendCrossfade(Bytes& out, SizedValue offset, SizedValue length, const PTXFadeSpec& fade) {
    const auto head = raw(FadeKindCode::crossfade, slopeCode(fade));
    const int64_t bias = isShortCrossfade(fade) ? shortCrossfadeBias : 0;
    if (isSCurve(fade)) {
        // The short form has its curve one byte later than any other.
        const size_t lead = isShortCrossfade(fade) ? 1 : 0;
        appendSettingsBlock(out, offset, length, head, zeros(10 + lead), curveOf(FadeFormCode::sCurve, -bias),
                            zeros(5 - lead), i16(1));
        return;
    }
    const int64_t bend =
        saturatingRound(std::clamp(fade.curvature, -greatestBend, greatestBend) * fadeEntry::bendScale);
    appendSettingsBlock(out, offset, length, head, zeroBytes<10>, curveOf(FadeFormCode::standard, bend - bias),
                        zeroBytes<5>, i16(clampedTo<int16_t>(bend)));
}

}  // namespace

void appendFadeSettingsEntry(Bytes& out, const PTXFadeSpec& fade, int64_t offset) {
    const SizedValue shortLength{fade.length, shortWidth};
    const SizedValue longLength{fade.length, longWidth};
    if (fade.type == PTXFadeType::in) return appendFadeIn(out, isSCurve(fade) ? shortLength : longLength, fade);
    if (fade.type == PTXFadeType::out) return appendFadeOut(out, longLength, fade);
    const int64_t before = std::clamp<int64_t>(offset, 0, fade.length);
    if (isShortCrossfade(fade)) {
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
