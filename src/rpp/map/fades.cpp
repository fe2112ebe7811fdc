#include "rpp/map/fades.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "model/session_spec.hpp"
#include "rpp/map/split_mono_pairs.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {
namespace {

struct FadeCurve {
    PTXFadeCurve curve;
    int64_t shape;
};

/// `slope` is 1 for a fade-in and -1 for a fade-out.
FadeCurve fadeCurve(const RPPFade& fade, int64_t slope) {
    constexpr double steepest = 32767;
    switch (saturatingTruncate(std::floor(fade.shape))) {
        case 1: return {PTXFadeCurve::equalGain, -slope};
        case 2: return {PTXFadeCurve::equalGain, slope};
        case 3: return {PTXFadeCurve::equalGain, -2 * slope};
        case 4: return {PTXFadeCurve::equalGain, 2 * slope};
        case 5:
            return {PTXFadeCurve::sCurve, saturatingRound(std::min((fade.shape - 5) / 0.1 * 16384 + 16383, steepest))};
        case 6: return {PTXFadeCurve::sCurve, saturatingRound(steepest)};
        default: return {PTXFadeCurve::equalGain, std::clamp<int64_t>(saturatingRound(fade.curve), -3, 3)};
    }
}

ZelFade makeFade(const RPPFade& fade, std::string_view direction, int64_t start, int64_t duration) {
    const auto [curve, shape] = fadeCurve(fade, direction == fadeDirection::out ? -1 : 1);
    return {.direction = std::string(direction),
            .start = start,
            .duration = duration,
            .curveSlope = std::string(rawText(curve)),
            .shape = static_cast<double>(shape),
            .curvature = std::isfinite(fade.curve) ? fade.curve : 0};
}

/// Removes the clip's fade in that direction and returns it.
std::optional<ZelFade> takeFade(ZelNestedClip& clip, std::string_view direction) {
    const auto found = std::ranges::find(clip.fades, direction, &ZelFade::direction);
    if (found == clip.fades.end()) return std::nullopt;
    ZelFade fade = std::move(*found);
    clip.fades.erase(found);
    return fade;
}

/// A later clip whose fade-in starts before it was cut there: the clips meet at the cut, and the crossfade starts with
/// the fade-in. Otherwise it covers the overlap.
void crossfade(ZelNestedClip& earlier, ZelNestedClip& later) {
    const auto fadeOut = takeFade(earlier, fadeDirection::out);
    const auto fadeIn = takeFade(later, fadeDirection::in);
    const auto& model = fadeOut ? fadeOut : fadeIn;
    const bool keepsPower = !model || model->curveSlope == rawText(PTXFadeCurve::sCurve);
    const int64_t overlapEnd = earlier.end;
    int64_t start = later.start;
    if (fadeIn && fadeIn->start < later.start && fadeIn->start > earlier.start) {
        start = fadeIn->start;
        earlier.end = later.start;
    }
    earlier.fades.push_back(
        {.direction = fadeDirection::crossfade,
         .start = start,
         .duration = overlapEnd - start,
         .curveSlope = std::string(rawText(keepsPower ? PTXFadeCurve::equalPower : PTXFadeCurve::equalGain)),
         .curvature = model ? std::clamp(model->curvature, -2.0, 2.0) : 0});
}

}  // namespace

void addFades(Mapping& mapping, const RPPItem& item, const RPPPreflightReport::Subject& subject, ZelNestedClip& clip) {
    const double sample = 1 / static_cast<double>(mapping.time.sampleRate());
    const auto secondsOf = [&](const RPPFade& fade) {
        return fade.length >= sample ? std::min(fade.length, item.length) : 0;
    };
    double in = secondsOf(item.fadeIn);
    double out = secondsOf(item.fadeOut);
    if (in > 0 && out > 0 && item.length < in + out) {
        const double meet = (item.length - out + in) / 2;
        mapping.report.addWarning(
            "Overlapping fades", subject,
            fmt::format("Fade-in {:.3f}s + fade-out {:.3f}s exceed the clip length {:.3f}s — Pro Tools cannot "
                        "represent overlapping (or even touching) fades and would DROP the clip on open. Clamped to "
                        "just under the meeting point {:.3f}s.",
                        in, out, item.length, meet));
        in = std::max(sample, meet - sample);
        out = std::max(sample, item.length - meet - sample);
    }
    const auto samples = [&](double seconds) { return mapping.time.samples(seconds).value_or(0); };
    const int64_t inSamples = in > 0 ? std::max<int64_t>(samples(in), 1) : 0;
    int64_t outSamples = out > 0 ? std::max<int64_t>(samples(out), 1) : 0;
    // Rounded apart, two fades that were kept from meeting could touch again.
    if (inSamples > 0 && outSamples > 0) outSamples = std::min(outSamples, clip.end - clip.start - inSamples - 1);
    if (inSamples > 0) clip.fades.push_back(makeFade(item.fadeIn, fadeDirection::in, clip.start, inSamples));
    if (outSamples > 0) clip.fades.push_back(makeFade(item.fadeOut, fadeDirection::out, clip.end, outSamples));
}

std::vector<ZelNestedClip> reconcilingCrossfades(std::vector<ZelNestedClip> clips) {
    // The two sides of a split-mono pair overlap as a whole, but they are one clip.
    clips = joiningSplitMonoPairs(std::move(clips));
    if (!std::ranges::is_sorted(clips, {}, &ZelNestedClip::start)) {
        std::ranges::stable_sort(clips, {}, &ZelNestedClip::start);
    }
    for (size_t i = 1; i < clips.size(); ++i) {
        if (clips[i - 1].end > clips[i].start) crossfade(clips[i - 1], clips[i]);
    }
    // A clip that was cut for a crossfade with no clip before it plays from where its item starts.
    for (ZelNestedClip& clip : clips) {
        const auto fadeIn = std::ranges::find(clip.fades, fadeDirection::in, &ZelFade::direction);
        if (fadeIn == clip.fades.end() || fadeIn->start >= clip.start) continue;
        clip.sourceIn = std::max<int64_t>(clip.sourceIn - (clip.start - fadeIn->start), 0);
        clip.start = fadeIn->start;
    }
    return clips;
}

}  // namespace quorvel::rpp::map
