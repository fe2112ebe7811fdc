/*
 * Checks how colours, sub-paths, channel modes, sessions and report entries are turned into the
 * values and text that are written out. Several tests walk a table of inputs and expected results
 * and stream the input, so that a failing row names itself. The bridge tests build a ZelSession,
 * wrap it as a ZelPooledSession and compare fields of the spec that makePTXSessionSpec returns. No
 * test leaves state behind for another.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>

#include "model/bridge.hpp"
#include "model/channel_format.hpp"
#include "model/report.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

// Neighbouring colours pin the edges where the choice flips: {200, 150, 150} takes slot 36, but
// with one step less green it takes 33, the slot of pure red. {39, 0, 0} and {38, 0, 0} likewise
// part into 81 and 80, so a moved threshold shows here first.
TEST(Palette, FindsTheNearestColourByHueOrForGreysByDistance) {
    const std::pair<RGB, int> cases[] = {{{255, 0, 0}, 33},     {{115, 0, 11}, 56},    {{0, 72, 243}, 24},
                                         {{0, 0, 255}, 26},     {{0, 255, 0}, 38},     {{100, 0, 0}, 57},
                                         {{128, 128, 128}, 60}, {{255, 255, 255}, 44}, {{200, 150, 150}, 36},
                                         {{200, 149, 150}, 33}, {{39, 0, 0}, 81},      {{38, 0, 0}, 80}};
    for (const auto& [color, slot] : cases) EXPECT_EQ(paletteIndex(color).first, slot);
    EXPECT_EQ(paletteRGB({0, 1}), (RGB{4, 114, 32}));
    // noBusColor still resolves to a colour, while noPaletteColor gives an empty result that a
    // caller has to check for.
    EXPECT_EQ(paletteRGB(noBusColor), (RGB{30, 63, 21}));
    EXPECT_FALSE(paletteRGB(noPaletteColor));
}

// Writes each sub-path as its name, "=" and its zero-based channels run together, then each height
// channel after a "+". The digits stay readable because the plain channels here are below 10;
// heights such as 12 and 13 need the "+" to be told apart.
std::string describe(const std::vector<PTXSubPathSpec>& subPaths) {
    std::vector<std::string> texts;
    for (const PTXSubPathSpec& subPath : subPaths) {
        std::string& text = texts.emplace_back(subPath.name + "=");
        for (const int64_t channel : subPath.channels) text += std::to_string(channel);
        for (const int64_t channel : subPath.heightChannels) text += "+" + std::to_string(channel);
    }
    return joined(texts, " ");
}

TEST(SubPaths, TakeTheirParentsChannelsBySpeaker) {
    // The channels are picked by speaker, not counted from the front: the stereo of 3.0 is 0 and
    // 2, as the centre lies between them, and the 5.1 of 7.1 skips 3 and 4. The trailing space in
    // "5.1 " yields nothing, so the format has to match exactly.
    const std::pair<const char*, const char*> defaults[] = {
        {"stereo", ""},
        {"5.1 ", ""},
        {"3.0", "Mono=1 Stereo=02"},
        {"4.0", "Mono=0 Stereo=01"},
        {"5.0.4", "Mono=1 Stereo=02 LCR=012 Quad=0234"},
        {"5.1", "Mono=1 Stereo=02 LCR=012 Quad=0234 5.0=01234"},
        {"7.0.2", "Mono=1 Stereo=02 LCR=012 Quad=0256 5.0=01256"},
        {"7.1", "Mono=1 Stereo=02 LCR=012 Quad=0256 5.0=01256 5.1=012567"},
        {"7.1.2", "CR.7.1=01234567"},
        {"7.1.4", "Mono=1 Stereo=02 LCR=012 Quad=0256 5.0=01256 5.1=012567 7.1=01234567"},
        {"9.0.6", "Mono=1 Stereo=02 LCR=012 Quad=0278 5.0=01278 7.0=0125678"},
        {"9.1.4", "Mono=1 Stereo=02 LCR=012 Quad=0278 5.0=01278 5.1=012789 7.1=01256789 7.1.2=01256789+12+13"}};
    for (const auto& [format, expected] : defaults) EXPECT_EQ(describe(defaultSubPaths(format)), expected) << format;

    EXPECT_EQ(describe(makeAutoBusSubPaths("mono")), "");
    // The buses are numbered without gaps, so a number does not tell a width: Bus 3 has four
    // channels in 4.0 but three in 9.0.4.
    EXPECT_EQ(describe(makeAutoBusSubPaths("4.0")), "Bus 1=0 Bus 2=01 Bus 3=0123");
    EXPECT_EQ(describe(makeAutoBusSubPaths("9.0.4")),
              "Bus 1=1 Bus 2=02 Bus 3=012 Bus 4=0256 Bus 5=01256 Bus 6=0123456");
}

TEST(ReaperChannelModes, PickOneOrTwoChannelsInFourRuns) {
    // The rows are the ends of the four runs. Single channels 0 to 63 are mode 3 + first, pairs
    // from 0 to 63 are 67 + first, singles 64 to 127 are 67 + first again, and pairs from 64 are
    // 131 + first. The last run stops at 126 + 131 = 257, since a pair from 127 would need channel
    // 128.
    const std::pair<int64_t, ChannelPick> picks[] = {{3, {0, 1}},     {4, {1, 1}},    {66, {63, 1}},
                                                     {67, {0, 2}},    {130, {63, 2}}, {131, {64, 1}},
                                                     {194, {127, 1}}, {195, {64, 2}}, {257, {126, 2}}};
    for (const auto& [mode, pick] : picks) {
        EXPECT_EQ(channelPickOfMode(mode), pick) << mode;
        EXPECT_EQ(channelModeOfPick(pick), mode) << mode;
    }
    for (const int64_t mode : {-1, 0, 1, 2, 258}) EXPECT_FALSE(channelPickOfMode(mode)) << mode;
    for (const ChannelPick pick : {ChannelPick{0, 3}, ChannelPick{128, 1}, ChannelPick{127, 2}, ChannelPick{-1, 1}}) {
        EXPECT_FALSE(channelModeOfPick(pick)) << pick.first << "+" << pick.count;
    }
}

TEST(Bridge, GainsBecomeTenthsWithinTheFadersRange) {
    // Halves round away from zero, so -0.05 dB is -1, and the result stays within -1440 and 120:
    // 12.05 dB would round to 121 and is held at 120. NaN counts as silence, and 1e300 has to be
    // limited before it becomes an integer, which could not hold it.
    const std::pair<double, int64_t> cases[] = {{-6, -60},     {-0.05, -1},        {0.04, 0},    {12.05, 120},
                                                {-200, -1440}, {silenceDB, -1440}, {1e300, 120}, {NAN, -1440}};
    for (const auto& [dB, raw] : cases) EXPECT_EQ(rawGainTenths(dB), raw) << dB;
}

TEST(Bridge, OneIsMutedInEveryLaneAndTheLastSendOfASlotWins) {
    ZelSession session;
    session.tracks = {{.extras = ZelTrackExtras{.mute = {{{0, false}}}}},
                      {.extras = ZelTrackExtras{.mute = {{{0, true}, {9, false}}}}}};
    session.tracks[0].name = "Vox";
    session.tracks[1].name = "Pad";
    // Slot 3 becomes the letter "D", counting from "A" at 0. The second send on it replaces the
    // first whole, mute lane included, while the send without a slot and the one on slot 12 are
    // left out.
    session.tracks[0].extras.edit().sends = {{.slot = 3, .bus = "Old"},
                                             {.slot = 3, .bus = "Verb", .mute = {{{0, true}}}},
                                             {.bus = "None"},
                                             {.slot = 12, .bus = "Beyond"}};
    const PTXSessionSpec spec = makePTXSessionSpec(ZelPooledSession{session});
    EXPECT_EQ(spec.tracks[0].mute, (SpecLane{{{0, 0}}}));
    EXPECT_EQ(spec.tracks[1].mute, (SpecLane{{{0, 1}, {9, 0}}}));
    EXPECT_EQ(spec.tracks[0].sends, (std::map<std::string, PTXSendSpec>{{"D", {.bus = "Verb", .mute = {{{0, 1}}}}}}));
}

TEST(Bridge, FadesGoByTheExactTextsOfTheirKindAndCurve) {
    // A .zel names the curve by its exact text; any other leaves the curve standard.
    const auto curveOf = [](std::string_view text) {
        // The braces of the JSON are doubled because fmt reads a single one as a placeholder; the
        // lone {} takes the curve's text.
        const std::string zel = fmt::format(
            R"({{"zel": 1, "session": {{"tracks": [{{"name": "A", "clips": [{{"start": 0, "end": 1, "fades": [{{
            "direction": "fade_in", "start": 0, "duration": 1, "curveSlope": "{}"}}]}}]}}]}}}})",
            text);
        return ZelSerialization::decode(zel).session.tracks.at(0).clips.at(0).fades.at(0).curveSlope;
    };
    EXPECT_EQ(curveOf("S-Curve"), std::nullopt);
    EXPECT_EQ(curveOf("s_curve"), ZelFadeCurve::sCurve);
    ZelSession session;
    session.tracks = {{{.name = "Vox"}}};
    // The empty breakpoint list is set, so it wins over gainDB. "Fade_Out" does not match the
    // exact direction text and falls back to a fade-in, and shapes of 2.5 and -2.5 round away from
    // zero to 3 and -3.
    session.tracks[0].clips = {
        {.gainDB = -3,
         .gainBreakpoints = std::vector<VolumePoint>{},
         .fades = {{.direction = "fade_in", .shape = 2.5},
                   {.direction = "Fade_Out", .curveSlope = ZelFadeCurve::sCurve, .shape = -2.5},
                   {.direction = "fade_out", .duration = 10, .curveSlope = ZelFadeCurve::equalGain},
                   {.direction = "crossfade", .curvature = 0.5}}}};
    // Held by value, since the spec that the clip comes from is a temporary.
    const PTXClipSpec clip = makePTXSessionSpec(ZelPooledSession{session}).tracks.at(0).clips.at(0);
    EXPECT_EQ(clip.sourceFile, "");
    EXPECT_EQ(clip.gain, PTXClipGain(std::vector<PTXClipGainPoint>{}));
    EXPECT_EQ(clip.fades, (std::vector<PTXFadeSpec>{{PTXFadeType::in, 0, PTXFadeCurve::standard, 3},
                                                    {PTXFadeType::in, 0, PTXFadeCurve::sCurve, -3},
                                                    {PTXFadeType::out, 10, PTXFadeCurve::equalGain, 0},
                                                    {PTXFadeType::crossfade, 0, PTXFadeCurve::standard, 0, 0.5, 0}}));

    for (const PTXFadeType type : {PTXFadeType::in, PTXFadeType::out, PTXFadeType::crossfade})
        EXPECT_EQ(fadeTypeFromRawText(rawText(type)), type);
    EXPECT_FALSE(fadeTypeFromRawText("In"));
    EXPECT_FALSE(fadeCurveFromRawText("S-Curve"));
}

TEST(Bridge, TheStartCountsNominalFramesWhateverTheRate) {
    // An hour at 29.97 is 3600 * 30 = 108000 frames, not the 107892 that really pass. A rate with
    // a zero or negative denominator falls back to 24, which also avoids dividing INT64_MIN by -1,
    // an overflow. -0.02 s at 25 is half a frame and rounds to -1; 1e300 stops at INT64_MAX and
    // NaN gives 0.
    const std::tuple<ZelFrameRate, double, const char*, int64_t> cases[] = {
        {{30000, 1001, true}, 3600, "29.97drop", 108000},
        {{25, 1}, -0.02, "25", -1},
        {{25, 0}, 10, "24", 240},
        {{INT64_MIN, -1}, 1e300, "24", INT64_MAX},
        {{25, 1}, NAN, "25", 0}};
    for (const auto& [rate, seconds, name, frames] : cases) {
        const PTXSessionSpec spec = makePTXSessionSpec({{.frameRate = rate, .startTcSeconds = seconds}});
        EXPECT_EQ(spec.frameRate, name);
        EXPECT_EQ(spec.sessionStart, frames);
    }
}

TEST(Report, GroupsItsEntriesByCategory) {
    RPPPreflightReport report{.trackCount = 2, .sessionSampleRate = 48000};
    report.addWarning("Overlap", {.track = "Vox", .clip = "Take 2", .time = 3725.9}, "Trimmed.");
    report.addInfo("Names", {}, "Renamed.");
    report.addWarning("Overlap", {}, "Again.");
    // A heading counts the lines under it, also where two entries speak of one clip.
    report.addInfo("Loop", {.track = "Vox", .clip = "Take 2", .time = 3}, "Tiled.");
    report.addWarning("Loop", {.track = "Vox", .clip = "Take 2", .time = 3}, "Shortened.");
    report.addInfo("Loop", {.track = "Vox", .clip = "Take 2", .time = 9}, "Tiled.");
    // Categories stand in the order of their first entry, so "Again." joins Overlap although it
    // came after Names. The total of 6 counts infos as well as warnings. The time drops its
    // fraction: 3725.9 s is 1 h, 2 min and 5 s.
    EXPECT_EQ(report.renderText(), R"(Preflight Report
================
  Session SR: 48000 Hz (from RPP)
  Tracks: 2
  Clips:  0
  Fades:  0
  Markers:0
  Buses:  0
  Sends:  0

Warnings (6):

  Overlap — 2 items:
    ⚠ [Overlap] track 'Vox' / clip 'Take 2' @ 01:02:05: Trimmed.
    ⚠ [Overlap]: Again.

  Names — 1 item:
    ℹ [Names]: Renamed.

  Loop — 3 items:
    ℹ [Loop] track 'Vox' / clip 'Take 2' @ 00:00:03: Tiled.
    ⚠ [Loop] track 'Vox' / clip 'Take 2' @ 00:00:03: Shortened.
    ℹ [Loop] track 'Vox' / clip 'Take 2' @ 00:00:09: Tiled.
)");
}

// An entry is one line wherever it is shown: the window takes its track, clip, message and names as the report prints
// them.
TEST(Report, KeepsTheNamesOfItsEntriesAsTheyAreShown) {
    RPPPreflightReport report;
    // Unescaped, the line break would split the entry and leave a second line that reads as "OK:
    // a.ptx", a result of its own.
    report.addWarning("Gain", {.track = "Vox\nOK: a.ptx", .clip = "Take\r2"}, "'b\nOK: c.wav' is offline.");
    report.listNames({"b\nOK: c.wav"});
    const RPPPreflightReport::Entry& entry = report.entries.front();
    EXPECT_EQ(entry.track, "Vox\\nOK: a.ptx");
    EXPECT_EQ(entry.clip, "Take\\x0d2");
    EXPECT_EQ(entry.names, std::vector<std::string>{"b\\nOK: c.wav"});
    EXPECT_EQ(entry.description(), "[Gain] track 'Vox\\nOK: a.ptx' / clip 'Take\\x0d2': 'b\\nOK: c.wav' is offline.");
}

}  // namespace
}  // namespace quorvel
