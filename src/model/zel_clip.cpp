/*
 * Converts fade curves to and from their stored texts and reduces a fade to a single bend.
 */
#include "model/zel_clip.hpp"

#include <algorithm>
#include <array>

#include "support/numbers.hpp"

namespace quorvel {
namespace {

// In the order of the enumerators, since both conversions use the index as the enum's value.
constexpr std::array<std::string_view, 4> fadeCurveTexts{"standard", "equal_power", "equal_gain", "s_curve"};

}  // namespace

std::string_view rawText(ZelFadeCurve curve) { return fadeCurveTexts.at(static_cast<size_t>(curve)); }

std::optional<ZelFadeCurve> fadeCurveFromRawText(std::string_view text) {
    for (size_t i = 0; i < fadeCurveTexts.size(); ++i) {
        if (fadeCurveTexts[i] == text) return static_cast<ZelFadeCurve>(i);
    }
    return std::nullopt;
}

int64_t lineShapeOf(double curve) { return std::clamp<int64_t>(saturatingRound(curve), -3, 3); }

// An S-curve has no single bend. Otherwise `curvature` wins if it rounds to `shape`: 1.6 with
// shape 2 gives 1.6, but with shape 1 gives 1. A crossfade skips that check and takes any
// curvature but 0.
std::optional<double> fadeBend(const ZelFade& fade) {
    if (fade.curveSlope == ZelFadeCurve::sCurve) return std::nullopt;
    const bool isPreset =
        fade.direction != fadeDirection::crossfade && fade.shape != static_cast<double>(lineShapeOf(fade.curvature));
    return fade.curvature != 0 && !isPreset ? fade.curvature : fade.shape;
}

}  // namespace quorvel
