#include "model/zel_clip.hpp"

#include <array>

namespace quorvel {
namespace {

constexpr std::array<std::string_view, 4> fadeCurveTexts{"standard", "equal_power", "equal_gain", "s_curve"};

}  // namespace

std::string_view rawText(ZelFadeCurve curve) { return fadeCurveTexts.at(static_cast<size_t>(curve)); }

std::optional<ZelFadeCurve> fadeCurveFromRawText(std::string_view text) {
    for (size_t i = 0; i < fadeCurveTexts.size(); ++i) {
        if (fadeCurveTexts[i] == text) return static_cast<ZelFadeCurve>(i);
    }
    return std::nullopt;
}

std::optional<double> fadeBend(const ZelFade& fade) {
    if (fade.curveSlope == ZelFadeCurve::sCurve) return std::nullopt;
    return fade.curvature != 0 ? fade.curvature : fade.shape;
}

}  // namespace quorvel
