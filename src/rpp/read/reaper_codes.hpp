#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The numbers by which a project names a frame rate and a fade's shape, one table each, which the reader and the
// writer both use, so that what is written reads back as itself.

namespace quorvel::rpp::read {

/// How a rate of the TIMEMODE line counts against its nominal frames per second.
enum class TimecodeRateKind : int64_t { whole = 0, dropFrame = 1, pulledDown = 2 };

/// A frame rate of the TIMEMODE line: `TIMEMODE timeBase code 0 framesPerSecond kind ...`. Some codes stand for more
/// than one rate, which the frames per second and the kind tell apart.
struct TimeModeRate {
    std::string_view label;  ///< The label of the session's frame rate, such as "29.97 fps drop".
    int64_t code;
    int64_t framesPerSecond;
    TimecodeRateKind kind;
};

// clang-format off
constexpr TimeModeRate timeModeRates[] = {
    {"23.976 fps", 0, 24, TimecodeRateKind::pulledDown},
    {"24 fps", 1, 24, TimecodeRateKind::whole},
    {"25 fps", 2, 25, TimecodeRateKind::whole},
    {"29.97 fps", 4, 30, TimecodeRateKind::pulledDown},
    {"29.97 fps drop", 3, 30, TimecodeRateKind::dropFrame},
    {"30 fps", 5, 30, TimecodeRateKind::whole},
    {"30 fps drop", 5, 30, TimecodeRateKind::dropFrame},
    {"47.952 fps", 0, 48, TimecodeRateKind::pulledDown},
    {"48 fps", 7, 48, TimecodeRateKind::whole},
    {"50 fps", 8, 50, TimecodeRateKind::whole},
    {"59.94 fps", 9, 60, TimecodeRateKind::pulledDown},
    {"59.94 fps drop", 9, 60, TimecodeRateKind::dropFrame},
    {"60 fps", 9, 60, TimecodeRateKind::whole},
};
// clang-format on

/// The row for a session's frame-rate label; none for a rate that a project cannot name.
const TimeModeRate* timeModeRateOfLabel(std::string_view label);

/// The row that a TIMEMODE line names: of the rows with its code, the one with its frames per second and kind, or
/// failing that with its frames per second, or failing that the first. None for a code that no row has.
const TimeModeRate* timeModeRateOf(int64_t code, std::optional<int64_t> framesPerSecond, std::optional<int64_t> kind);

/// The first value of a FADEIN or FADEOUT line.
enum class RPPFadeShape : int64_t {
    linear = 0,  ///< Bent by the line's curve value.
    fastStart = 1,
    fastEnd = 2,
    fastStartSteep = 3,
    fastEndSteep = 4,
    sCurve = 5,  ///< Its fraction, up to a tenth, tells how deep the S is.
    sCurveSteep = 6,
};

/// The depth of an S-curve, as the session keeps it, that shape 5 stands for with no fraction, and the deepest.
constexpr int64_t plainSCurveDepth = 16383;
constexpr int64_t deepestSCurveDepth = 32767;

/// How a fade of one shape bends. A preset bend of 1 or 2 is gentle or steep, positive where a fade-in rises
/// late; a fade-out bends the other way for the same shape.
struct FadeShapeRow {
    RPPFadeShape shape;
    bool isSCurve;
    int64_t presetBend;
};

constexpr FadeShapeRow fadeShapes[] = {
    {RPPFadeShape::linear, false, 0},       {RPPFadeShape::fastStart, false, -1},
    {RPPFadeShape::fastEnd, false, 1},      {RPPFadeShape::fastStartSteep, false, -2},
    {RPPFadeShape::fastEndSteep, false, 2}, {RPPFadeShape::sCurve, true, 0},
    {RPPFadeShape::sCurveSteep, true, 0},
};

/// The row of a shape value as written, by its whole part; none for a value past the table.
const FadeShapeRow* fadeShapeOf(double shape);

/// The depth of an S-curve of shape `shape`, 5 or 6 with a fraction.
int64_t sCurveDepthOf(double shape);

/// The shape value that stands for an S-curve of `depth`; the inverse of `sCurveDepthOf` from 16383 on, where it
/// starts.
double sCurveShapeOf(int64_t depth);

}  // namespace quorvel::rpp::read
