/*
 * Translates between the numbers of a project and the rows and depths that stand for them. The
 * lookups return pointers into the constant tables, or null where no row fits, so callers own
 * nothing. The two S-curve functions share their constants and have to change together.
 */
#include "rpp/read/reaper_codes.hpp"

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"

namespace quorvel::rpp::read {

namespace {

/// How much of a tenth past 5 the depth of an S-curve of shape 5 grows by, from `plainSCurveDepth`.
constexpr double sCurveDepthPerTenth = 16384;
constexpr double sCurveFractionRange = 0.1;

}  // namespace

const TimeModeRate* timeModeRateOfLabel(std::string_view label) {
    const auto* row = std::ranges::find(timeModeRates, label, &TimeModeRate::label);
    return row == std::end(timeModeRates) ? nullptr : row;
}

const TimeModeRate* timeModeRateOf(int64_t code, std::optional<int64_t> framesPerSecond, std::optional<int64_t> kind) {
    const TimeModeRate* first = nullptr;
    const TimeModeRate* sameFrames = nullptr;
    for (const TimeModeRate& row : timeModeRates) {
        if (row.code != code) continue;
        if (!first) first = &row;
        // A missing value equals no row, so it falls through to the fallbacks, where table order
        // decides: code 9 with 60 frames and no kind gives "59.94 fps".
        if (row.framesPerSecond != framesPerSecond) continue;
        if (static_cast<int64_t>(row.kind) == kind) return &row;
        if (!sameFrames) sameFrames = &row;
    }
    return sameFrames ? sameFrames : first;
}

const FadeShapeRow* fadeShapeOf(double shape) {
    if (!std::isfinite(shape)) return nullptr;
    // Rounding down keeps -0.5 out of the table, as -1; plain truncation would make it 0, the
    // linear shape.
    const int64_t whole = saturatingTruncate(std::floor(shape));
    const auto* row =
        std::ranges::find(fadeShapes, whole, [](const FadeShapeRow& row) { return static_cast<int64_t>(row.shape); });
    return row == std::end(fadeShapes) ? nullptr : row;
}

int64_t sCurveDepthOf(double shape) {
    // Written as a negation so that a NaN takes this branch too. Below 6, a shape of 5.05 gives
    // 8192 + 16383 = 24575, and from 5.1 on the cap holds at 32767.
    if (!(shape < static_cast<double>(RPPFadeShape::sCurveSteep))) return deepestSCurveDepth;
    const double fraction = shape - static_cast<double>(RPPFadeShape::sCurve);
    return saturatingRound(std::min(fraction / sCurveFractionRange * sCurveDepthPerTenth + plainSCurveDepth,
                                    static_cast<double>(deepestSCurveDepth)));
}

double sCurveShapeOf(int64_t depth) {
    if (depth >= deepestSCurveDepth) return static_cast<double>(RPPFadeShape::sCurveSteep);
    // A depth below 16383 is raised to it first and so gives plain 5.
    const double past = static_cast<double>(std::max(depth, plainSCurveDepth) - plainSCurveDepth);
    return static_cast<double>(RPPFadeShape::sCurve) + past / sCurveDepthPerTenth * sCurveFractionRange;
}

}  // namespace quorvel::rpp::read
