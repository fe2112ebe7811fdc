#include <gmock/gmock.h>

#include "ptsl/client/values.hpp"
#include "ptsl/spot/spot_time.hpp"

namespace quorvel::ptsl::client {
namespace {

TEST(Values, FormatsAndTimebasesInOurWords) {
    const std::pair<std::string_view, std::string_view> formats[] = {{"TFormat_Stereo", "stereo"},
                                                                     {"TF_7_1_2", "7.1.2"},
                                                                     {"TFormat_9_1_6", "9.1.6"},
                                                                     {"TFormat_Ambi", "ambi"},
                                                                     {"", ""},
                                                                     {"mono", "mono"}};
    for (const auto& [text, name] : formats) EXPECT_EQ(trackFormatName(text), name) << text;

    const std::pair<std::string_view, std::string_view> timebases[] = {
        {"TTB_Samples", "sample"}, {"X_Ticks", "tick"}, {"Samples_", "sample"}, {"Beats", "beats"}, {"__", "__"}};
    for (const auto& [text, name] : timebases) EXPECT_EQ(timebaseName(text), name) << text;

    EXPECT_TRUE(isSameChannelFormat("quad", "4.0"));
    EXPECT_TRUE(isSameChannelFormat("3.0", "lcr"));
    EXPECT_FALSE(isSameChannelFormat("stereo", "mono"));
}

TEST(Values, TimecodeRates) {
    struct Case {
        std::string_view text;
        bool dropFrame;
        double fps;
    };
    const Case cases[] = {{"STCR_Fps24", false, 24},
                          {"STCR_Fps2997Drop", true, 29.97},
                          {"STCR_Fps5994Drop", true, 59.94},
                          {"2997", false, 29.97},
                          {"", false, 24},
                          {"STCR_Fps17Drop", true, 24}};
    for (const auto& [text, dropFrame, fps] : cases) {
        EXPECT_EQ(parseTimecodeRate(text).dropFrame, dropFrame) << text;
        EXPECT_EQ(parseTimecodeRate(text).fps, fps) << text;
    }
}

TEST(Values, TimecodeTexts) {
    struct Case {
        double seconds;
        double fps;
        bool drop;
        std::string_view text;
    };
    // Counted at the true rate in the session's own labels, as spot mode lands material.
    const Case cases[] = {
        {3661.5, 25, false, "01:01:01:13"},   {0.0625, 24, false, "00:00:00:02"}, {1, 29.97, false, "00:00:01:00"},
        {90000, 25, false, "01:00:00:00"},    {-1, 25, false, "00:00:00:00"},     {1.5, 29.97, false, "00:00:01:15"},
        {1.5, 23.976, false, "00:00:01:12"},  {0.5, 25, false, "00:00:00:13"},    {1e300, 25, false, "00:00:00:00"},
        {3600, 23.976, false, "00:59:56:10"}, {3600, 29.97, true, "01:00:00;00"}, {3600, 29.97, false, "00:59:56:12"},
        {60, 29.97, true, "00:00:59;28"}};
    for (const auto& [seconds, fps, drop, text] : cases) {
        EXPECT_EQ(timecodeText(seconds, timecodeRate(fps, drop)), text) << seconds << " " << fps;
    }
    EXPECT_EQ(trimTimecode("01:00:00:00.25"), "01:00:00:00");
    EXPECT_EQ(trimTimecode("."), ".");
    EXPECT_THAT(splitTimecodeFields("01::02;03"), ::testing::ElementsAre("01", "", "02", "03"));
}

}  // namespace
}  // namespace quorvel::ptsl::client

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

TEST(SpotTime, RatesAndTimecodes) {
    EXPECT_EQ(fpsText(25.0), "25 fps");
    EXPECT_EQ(fpsText(29.97002997), "29.97 fps");
    EXPECT_EQ(fpsText(23.976), "23.976 fps");

    const ZelFrameRate at25 = timecodeRate(25, false);
    EXPECT_EQ(timecodeFromSeconds(3725.5, at25), "01:02:05:13");
    EXPECT_EQ(timecodeFromSeconds(90000, timecodeRate(24, false)), "25:00:00:00");
    EXPECT_EQ(timecodeFromFrames(2160000, timecodeRate(24, false)), "01:00:00:00");
    EXPECT_EQ(timecodeFromFrames(-5, at25), "00:00:00:00");
    EXPECT_EQ(timecodeFromFrames(3, timecodeRate(0.4, false)), "00:00:03:00");

    EXPECT_EQ(framesFromTimecode("01:00:00:00", at25), 90000);
    EXPECT_EQ(framesFromTimecode("01:00:00;00", at25), 90000) << "Pro Tools writes lengths so in drop-frame sessions";
    EXPECT_EQ(framesFromTimecode("01:00:00", at25), std::nullopt);
    // Out of range, signed, or a label that the rate does not have: no timecode of the session.
    const ZelFrameRate drop = timecodeRate(29.97, true);
    for (const auto& [timecode, rate] : {std::pair{"99:99:99:99", at25},
                                         {"-1", at25},
                                         {"-01:00:00:00", at25},
                                         {"00:00:99:99", at25},
                                         {"00:00:00:25", at25},
                                         {"24:00:00:01", at25},
                                         {"00:+1:00:00", at25},
                                         {"00::00:10:00", at25},
                                         {"01:00:00:00:", at25},
                                         {":01:00:00", at25},
                                         {"00:01:00;00", drop},
                                         {"00:01:00;01", drop}}) {
        EXPECT_EQ(framesFromTimecode(timecode, rate), std::nullopt) << timecode;
    }
    EXPECT_EQ(framesFromTimecode("00:10:00;00", drop), 17982);
    EXPECT_EQ(framesFromTimecode("00:00:00:24", at25), 24);

    const std::tuple<double, bool, std::string_view> names[] = {{59.94, false, "29.97"},  {59.94, true, "29.97drop"},
                                                                {23.976, true, "23.976"}, {48, false, "24"},
                                                                {120, false, "24"},       {30, true, "30drop"}};
    for (const auto& [fps, drop, name] : names) EXPECT_EQ(frameRateName(fps, drop), name) << fps;
}

TEST(SpotTime, DropFrameSessionsCountAndWriteTheirOwnTimecode) {
    EXPECT_EQ(timecodeRate(29.97002997, true), (ZelFrameRate{30000, 1001, true}));
    EXPECT_EQ(timecodeRate(59.94, true), (ZelFrameRate{60000, 1001, true}));
    EXPECT_FALSE(timecodeRate(25, true).drop) << "only rates of 30 or 60 labels a second drop any";

    struct Case {
        double fps;
        bool drop;
        std::string_view timecode;
        int64_t frames;
    };
    const Case cases[] = {
        {29.97, true, "00:00:59;29", 1799},    {29.97, true, "00:01:00;02", 1800},
        {29.97, true, "00:10:00;00", 17982},   {29.97, true, "01:00:00;00", 107892},
        {29.97, true, "01:02:10;00", 111788},  {59.94, true, "00:01:00;04", 3600},
        {59.94, true, "01:00:00;00", 215784},  {59.94, true, "01:02:10;00", 223576},
        {29.97, false, "01:02:09:26", 111896}, {30, true, "00:01:00;02", 1800},
        {23.976, false, "01:00:00:00", 86400},
    };
    for (const auto& [fps, drop, timecode, frames] : cases) {
        const ZelFrameRate rate = timecodeRate(fps, drop);
        EXPECT_EQ(timecodeFromFrames(frames, rate), timecode) << fps;
        EXPECT_EQ(framesFromTimecode(timecode, rate), frames) << timecode;
    }
    const ZelFrameRate drop = timecodeRate(29.97, true);
    EXPECT_EQ(framesFromTimecode("01:00:00:00", drop), 107892) << "the separator does not decide the count";
    EXPECT_EQ(timecodeFromSeconds(3600, drop), "01:00:00;00");
    EXPECT_EQ(framesFromTimecode("24:00:00;00", drop), 2589408);
    EXPECT_EQ(timecodeFromFrames(2589408 + 1800, drop), "00:01:00;02") << "hours wrap at 24";

    for (const ZelFrameRate& rate : {drop, timecodeRate(59.94, true)}) {
        const int64_t day = *framesFromTimecode("24:00:00:00", rate);
        for (int64_t frames = 0; frames < day; frames += 997) {
            EXPECT_EQ(framesFromTimecode(timecodeFromFrames(frames, rate), rate), frames) << frames;
        }
    }
}

TEST(SpotTime, ShiftTrackMovesClipsPlaylistsAndLanes) {
    PTXTrackSpec track;
    track.clips = {{.start = 480000, .end = 960000}};
    track.playlists = {{.name = "alt", .clips = {{.start = 500000, .end = 600000}}}};
    track.volume = std::vector<SpecPoint>{{480000, 5, 0}};
    track.surroundPan.emplace().frontPan = std::vector<SpecPoint>{{960000, 1, 0}};
    shiftTrack(track, 480000);
    EXPECT_EQ(track.clips[0].start, 0);
    EXPECT_EQ(track.clips[0].end, 480000);
    EXPECT_EQ(track.playlists[0].clips[0].start, 20000);
    EXPECT_EQ(track.volume->at(0).pos, 0);
    EXPECT_EQ(track.surroundPan->frontPan->at(0).pos, 480000);
    EXPECT_FALSE(track.mute);
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
