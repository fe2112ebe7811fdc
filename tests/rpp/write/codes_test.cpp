/*
 * Checks that frame rates and fade shapes survive being written as project text and parsed again.
 * throughProject makes that round trip, and fadesThroughProject wraps it for a single clip,
 * returning its fades as strings that a matcher can compare. The TIMEMODE cases skip the writer
 * and feed hand-made lines to the parser, so that codes unknown to the reader are covered too.
 */
#include <fmt/core.h>

#include "rpp/map/session.hpp"
#include "rpp/read/project.hpp"
#include "rpp/read/reaper_codes.hpp"
#include "sessions.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

// The reader's warnings land in the caller's report, but the writer's log goes with the temporary
// Written, so a test that needs that log has to write the session again itself.
ZelSession throughProject(const ZelSession& session, RPPPreflightReport& report) {
    return map::makeSession(parse(Written(session).text), std::nullopt, {}, report);
}

TEST(ReaperCodes, EveryFrameRateThatIsWrittenReadsBackAsItself) {
    for (const TimeModeRate& row : timeModeRates) {
        const ZelFrameRate rate = ZelFrameRate::parse(row.label).value();
        RPPPreflightReport report;
        const ZelSession back = throughProject(ZelSession{.frameRate = rate}, report);
        EXPECT_EQ(back.frameRate->label(), row.label);
        EXPECT_EQ(report.frameRateName, rate.rateName());
        EXPECT_TRUE(report.entries.empty()) << row.label;
        EXPECT_THAT(Written(ZelSession{.frameRate = rate}).log,
                    ::testing::Not(::testing::HasSubstr("which a project cannot name")))
            << row.label;
    }
    // A rate of a session that no project names is said to be lost, where the project took REAPER's own in silence.
    for (const ZelFrameRate& rate : ZelFrameRate::rateTable()) {
        // Rates with a code were covered by the loop above; the rest must leave no TIMEMODE line
        // at all, not one with a near rate.
        if (timeModeRateOfLabel(rate.label())) continue;
        const Written written(ZelSession{.frameRate = rate});
        EXPECT_TRUE(written.lines({"TIMEMODE"}).empty()) << rate.label();
        EXPECT_THAT(written.log, ::testing::HasSubstr(
                                     fmt::format("timecode runs at {}, which a project cannot name", rate.label())));
    }
}

// Fields after the code may be absent, and they matter: 9 reads as drop in the long line but as
// plain 59.94 when the line ends there. An unknown code is not fatal: 12 falls back to the 50
// later in its line, and -1, with nothing after it, to 30 fps.
TEST(ReaperCodes, ATimeModeLineNamesItsRateAndAnUnknownCodeIsSaidToBe) {
    const struct {
        const char* line;
        const char* label;
        const char* warning;
    } cases[] = {
        {"TIMEMODE 5 3", "29.97 fps drop", ""},
        {"TIMEMODE 5 9 0 60 1 -1 0 0", "59.94 fps drop", ""},
        {"TIMEMODE 5 0 0 48 2 -1 0 0", "47.952 fps", ""},
        {"TIMEMODE 5 9", "59.94 fps", ""},
        {"TIMEMODE 5 12 0 50 0 -1 0 0", "50 fps",
         "[Frame rate]: TIMEMODE frame-rate code 12 is unknown — session set to 50 fps."},
        {"TIMEMODE 5 -1", "30 fps", "[Frame rate]: TIMEMODE frame-rate code -1 is unknown — session set to 30 fps."},
    };
    for (const auto& [line, label, warning] : cases) {
        RPPPreflightReport report;
        const RPPProject project = parse(fmt::format("<REAPER_PROJECT\n{}\n>\n", line));
        const ZelSession session = map::makeSession(project, std::nullopt, {}, report);
        EXPECT_EQ(session.frameRate->label(), label) << line;
        // Joining the entries lets one comparison check text and number: a second warning would
        // lengthen the string.
        std::string said;
        for (const auto& entry : report.entries) said += entry.description();
        EXPECT_EQ(said, warning) << line;
    }
}

/// The fades of the only clip of a session as "direction curve shape", after a way through a project.
std::vector<std::string> fadesThroughProject(const std::vector<ZelFade>& fades) {
    ZelTrack track = makeTrack("Vox");
    track.clips = {makeClip("a.wav", 0)};
    // Equals the start given to fade-outs in the shape test below, so change both together.
    track.clips[0].end = 480000;
    track.clips[0].fades = fades;
    RPPPreflightReport report;
    const ZelSession back = throughProject(ZelSession{.tracks = {track}}, report);
    const auto found = std::ranges::find(back.tracks, std::string("Vox"), &ZelTrack::name);
    // A lost track or clip gives one odd element, so the matcher reports a mismatch instead of the
    // next line indexing an empty vector.
    if (found == back.tracks.end() || found->clips.empty()) return {"missing"};
    return mapped(found->clips[0].fades, [](const ZelFade& fade) {
        return fmt::format("{} {} {}", fade.direction, fade.curveSlope ? rawText(*fade.curveSlope) : "", fade.shape);
    });
}

TEST(ReaperCodes, EveryFadeShapeThatIsWrittenReadsBackAsItself) {
    const auto fade = [](const char* direction, ZelFadeCurve curve, double shape) {
        // The string_view makes this compare text, not pointers.
        const bool isIn = std::string_view(direction) == fadeDirection::in;
        return ZelFade{
            .direction = direction, .start = isIn ? 0 : 480000, .duration = 4800, .curveSlope = curve, .shape = shape};
    };
    for (const double bend : {-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0}) {
        EXPECT_THAT(
            fadesThroughProject({fade(fadeDirection::in, ZelFadeCurve::equalGain, bend),
                                 fade(fadeDirection::out, ZelFadeCurve::equalGain, bend)}),
            ElementsAre(fmt::format("fade_in equal_gain {}", bend), fmt::format("fade_out equal_gain {}", bend)));
    }
    for (const int64_t depth : {plainSCurveDepth, int64_t{20000}, int64_t{24575}, int64_t{32766}, deepestSCurveDepth}) {
        // The depth travels as a double but is expected as an integer, so it must come back exact:
        // 20000.0 has to print as 20000.
        const auto shape = static_cast<double>(depth);
        EXPECT_THAT(fadesThroughProject({fade(fadeDirection::in, ZelFadeCurve::sCurve, shape),
                                         fade(fadeDirection::out, ZelFadeCurve::sCurve, shape)}),
                    ElementsAre(fmt::format("fade_in s_curve {}", depth), fmt::format("fade_out s_curve {}", depth)));
    }
    // A shallower S than REAPER's plain one comes back as that, still an S.
    EXPECT_THAT(fadesThroughProject({fade(fadeDirection::in, ZelFadeCurve::sCurve, 100)}),
                ElementsAre(fmt::format("fade_in s_curve {}", plainSCurveDepth)));
}

}  // namespace
}  // namespace quorvel::rpp::write
