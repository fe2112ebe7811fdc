/*
 * Checks the conversions between the texts and numbers of the protocol and our own names for them,
 * and the shift of a whole track along the timeline. The tests go through rows of input and
 * expected output, and a row that fails prints its input. They share no state, so their order does
 * not matter. The spot tests sit in the namespace of the code that they check and take the
 * client's names in with a using directive.
 */
#include <gmock/gmock.h>

#include "ptsl/client/values.hpp"
#include "ptsl/spot/spot_time.hpp"

namespace quorvel::ptsl::client {
namespace {

TEST(Values, FormatsAndTimebasesInOurWords) {
    // The word before the first underscore is dropped, the rest is lowercased and its underscores
    // become dots, so TF_7_1_2 gives 7.1.2. A text without an underscore comes back as it is, and
    // so does an empty one.
    const std::pair<std::string_view, std::string_view> formats[] = {{"TFormat_Stereo", "stereo"},
                                                                     {"TF_7_1_2", "7.1.2"},
                                                                     {"TFormat_9_1_6", "9.1.6"},
                                                                     {"TFormat_Ambi", "ambi"},
                                                                     {"", ""},
                                                                     {"mono", "mono"}};
    for (const auto& [text, name] : formats) EXPECT_EQ(trackFormatName(text), name) << text;

    // The known word may stand on either side of the underscore. Beats has no underscore and only
    // loses its capital; a text of nothing but underscores is kept.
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
    // The Drop ending counts even where the rate is unknown: Fps17Drop falls back to 24 and is
    // still drop frame.
    const Case cases[] = {{"STCR_Fps24", false, 24},
                          {"STCR_Fps2997Drop", true, 29.97},
                          {"STCR_Fps5994Drop", true, 59.94},
                          {"2997", false, 29.97},
                          {"", false, 24},
                          {"STCR_Fps17Drop", true, 24}};
    for (const auto& [text, dropFrame, fps] : cases) {
        EXPECT_EQ(parseTimecodeRate(text).dropFrame, dropFrame) << text;
        // Compared exactly, so the parser has to give the double of the literal 29.97 and not
        // 30000/1001.
        EXPECT_EQ(parseTimecodeRate(text).fps, fps) << text;
    }
}

}  // namespace
}  // namespace quorvel::ptsl::client

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

TEST(SpotTime, RateTexts) {
    EXPECT_EQ(fpsText(25.0), "25 fps");
    EXPECT_EQ(fpsText(29.97002997), "29.97 fps");
    EXPECT_EQ(fpsText(23.976), "23.976 fps");

    // Rates such as 59.94 and 47.952 are named by their half. Drop shows for 29.97 and 30 but not
    // for 23.976 or 25, and 31, 100 and 120 fall back to 24.
    const std::tuple<double, bool, std::string_view> names[] = {
        {59.94, false, "29.97"}, {59.94, true, "29.97drop"}, {23.976, true, "23.976"}, {48, false, "24"},
        {120, false, "24"},      {30, true, "30drop"},       {50, false, "25"},        {47.952, false, "23.976"},
        {60, true, "30drop"},    {100, false, "24"},         {25, true, "25"},         {31, false, "24"}};
    for (const auto& [fps, drop, name] : names) EXPECT_EQ(frameRateName(fps, drop), name) << fps;
}

TEST(SpotTime, ShiftTrackMovesClipsPlaylistsAndLanes) {
    PTXTrackSpec track;
    track.clips = {{.start = 480000, .end = 960000}};
    track.playlists = {{.name = "alt", .clips = {{.start = 500000, .end = 600000}}}};
    track.volume = std::vector<SpecPoint>{{480000, 5, 0}};
    track.surroundPan.emplace().frontPan = std::vector<SpecPoint>{{960000, 1, 0}};
    // The amount is subtracted: the playlist's clip at 500000 lands on 20000.
    shiftTrack(track, 480000);
    EXPECT_EQ(track.clips[0].start, 0);
    EXPECT_EQ(track.clips[0].end, 480000);
    EXPECT_EQ(track.playlists[0].clips[0].start, 20000);
    EXPECT_EQ(track.volume->at(0).pos, 0);
    EXPECT_EQ(track.surroundPan->frontPan->at(0).pos, 480000);
    // The track had no mute lane, and the shift must not create one.
    EXPECT_FALSE(track.mute);
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
