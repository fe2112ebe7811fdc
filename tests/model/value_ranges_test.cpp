#include <gmock/gmock.h>

#include <fmt/core.h>

#include <cmath>
#include <tuple>

#include "model/value_ranges.hpp"
#include "support/error.hpp"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(ValueRanges, WhatNoSessionHoldsIsBroughtInsideWithALinePerKey) {
    ZelSession session;
    session.tempo = 1e-320;
    session.startTcSeconds = -1;
    session.markers = {{.name = "Early", .position = -100}};
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Dialogue";
    track.clips = {{.start = INT64_MIN, .end = 10}, {.start = 5, .end = INT64_MAX}, {.start = 6, .end = 7}};
    track.clips[0].gainDB = std::nan("");
    track.clips[2].gainDB = silenceDB;
    track.clips[2].gainBreakpoints = {{{.pos = 0, .dB = -6}, {.pos = 1, .dB = 1e308}}};
    track.extras.edit().volume = {{{.pos = 0, .dB = silenceDB}, {.pos = 1, .dB = 1e308}, {.pos = 2, .dB = -6}}};

    const std::vector<std::string> lines = bringIntoRange(session);
    EXPECT_THAT(lines, ElementsAre(HasSubstr(R"("end" of a clip of track 'Dialogue' holds 9223372036854775807)"),
                                   HasSubstr(R"("gainBreakpoints" of a clip of track 'Dialogue' holds 1e+308)"),
                                   HasSubstr(R"("gainDB" of a clip of track 'Dialogue' holds nan)"),
                                   HasSubstr(R"("start" of a clip of track 'Dialogue' holds -9223372036854775808)"),
                                   HasSubstr(R"("startTcSeconds" of the session holds -1)"),
                                   HasSubstr(R"("tempo" of the session holds 1e-320)"),
                                   HasSubstr(R"("volume" of track 'Dialogue' holds 1e+308)")));
    EXPECT_EQ(track.clips[0].start, 0);
    EXPECT_EQ(track.clips[0].gainDB, 0);
    EXPECT_EQ(track.clips[1].end, static_cast<int64_t>(valueRanges::mostSamples));
    EXPECT_EQ(track.clips[2].gainDB, silenceDB);  // Silence is a gain a session holds.
    EXPECT_EQ((*track.clips[2].gainBreakpoints)[1].dB, valueRanges::clipGainPoint.highest);
    EXPECT_EQ((*track.extras->volume)[1].dB, valueRanges::laneGain.highest);
    EXPECT_EQ(session.tempo, valueRanges::tempo.lowest);
    EXPECT_EQ(session.startTcSeconds, 0);
    EXPECT_EQ(session.markers[0].position, -100);  // Each writer places a marker before the start itself.

    for (const int64_t rate : {int64_t{0}, int64_t{-48000}, INT64_MAX}) {
        session.sampleRate = rate;
        EXPECT_THROW(bringIntoRange(session), Error) << rate;
    }
}

TEST(ValueRanges, FadesFileLengthsGainsAndMarkersAreBroughtInsideByTheirKeys) {
    constexpr int64_t day = int64_t{48000} * 86400;
    ZelSession session;
    session.markers = {{.name = "A day early", .position = -day},
                       {.name = "Earlier", .position = -day - 1, .end = INT64_MAX}};
    session.poolFiles = {{.path = "/a/Take.wav", .durationFrames = -5}, {.path = "/a/Fine.wav", .durationFrames = 9}};
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Dialogue";
    track.clips = {{.start = 0, .end = 100}};
    track.clips[0].gainDB = -1e308;
    track.clips[0].fades = {{.start = INT64_MAX, .duration = -10}, {.start = 5, .duration = 10}};
    track.extras.edit().volume = {{{.pos = 0, .dB = -150}}};

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("duration" of a fade of track 'Dialogue' holds -10, )"),
                            HasSubstr(R"("durationFrames" of file 'Take.wav' holds -5, )"),
                            HasSubstr(R"("end" of marker 'Earlier' holds 9223372036854775807, )"),
                            HasSubstr(R"("gainDB" of a clip of track 'Dialogue' holds -1e+308, which no session can )"
                                      "hold; it is taken as -144."),
                            HasSubstr(R"("position" of marker 'Earlier' holds -4147200001, )"),
                            HasSubstr(R"("start" of a fade of track 'Dialogue' holds 9223372036854775807, )"),
                            HasSubstr(R"("volume" of track 'Dialogue' holds -150, )")));
    EXPECT_EQ(session.markers[0].position, -day);  // A marker may lie up to a day before the start.
    EXPECT_EQ(session.markers[1].position, -day);
    EXPECT_EQ(session.poolFiles[0].durationFrames, 0);
    EXPECT_EQ(track.clips[0].fades[0].start, static_cast<int64_t>(valueRanges::mostSamples));
    EXPECT_EQ(track.clips[0].fades[0].duration, 0);
    EXPECT_EQ(track.clips[0].fades[1].duration, 10);
}

// A meter that neither writer can write is refused with the text that the session writer gives.
TEST(ValueRanges, AMeterNoneHoldsIsRefused) {
    for (const auto& [num, denom, refusal] : {std::tuple<int64_t, int64_t, const char*>{0, 4, "numerator (0)"},
                                              {65536, 4, "numerator (65536)"},
                                              {INT64_MAX, 4, "numerator (9223372036854775807)"},
                                              {4, 0, "denominator (0)"},
                                              {4, -8, "denominator (-8)"}}) {
        ZelSession session;
        session.meterMap = {{.tick = 0, .bar = 1, .num = 4, .denom = 4},
                            {.tick = 1, .bar = 2, .num = num, .denom = denom}};
        try {
            bringIntoRange(session);
            ADD_FAILURE() << refusal;
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), HasSubstr(fmt::format("The meter {} is outside the range that the file format "
                                                            "can hold",
                                                            refusal)));
        }
    }
    ZelSession held;
    held.meterMap = {{.num = 65535, .denom = 1}};
    EXPECT_THAT(bringIntoRange(held), ElementsAre());
}

// A clip that ends before it starts would be an item of negative length in a REAPER project, and a clip of none in a
// Pro Tools session; both writers are given one that ends where it starts, and it is named once for the key.
TEST(ValueRanges, AClipThatEndsBeforeItStartsEndsWhereItStarts) {
    ZelSession session;
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Dialogue";
    track.clips = {{.start = 88200, .end = 1}, {.start = 5, .end = 5}};
    track.extras.edit().playlists = {{.name = "Dialogue.2", .clips = {{.start = 100, .end = 50}}}};

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("end" of a clip of track 'Dialogue' holds 1, which lies before its start; )"
                                      R"(it is taken as 88200 (1 more of that key are taken in too))")));
    EXPECT_EQ(track.clips[0].end, 88200);
    EXPECT_EQ(track.clips[1].end, 5);
    EXPECT_EQ(track.extras->playlists[0].clips[0].end, 100);
}

// The tracks are looked at side by side, a stretch of them at a time; a key is named as the first track in their order
// holds it, and counted over all of them.
TEST(ValueRanges, WhatManyTracksHoldOutsideIsNamedAsTheFirstOfThemHoldsIt) {
    ZelSession session;
    for (int i = 0; i < 300; ++i) {
        ZelTrack& track = session.tracks.emplace_back();
        track.name = fmt::format("T{}", i);
        track.clips.assign(64, {.start = 0, .end = 10});
    }
    for (const int i : {250, 3, 70, 71}) session.tracks[i].clips[0].end = -1;
    session.tracks[280].clips[0].start = -5;
    session.tracks[9].clips[0].gainDB = 1000;

    EXPECT_THAT(
        bringIntoRange(session),
        ElementsAre(HasSubstr("\"end\" of a clip of track 'T3' holds -1, which no session can hold; it is taken "
                              "as 0 (3 more of that key are taken in too)"),
                    HasSubstr("\"gainDB\" of a clip of track 'T9' holds 1000"),
                    HasSubstr("\"start\" of a clip of track 'T280' holds -5")));
    EXPECT_EQ(session.tracks[250].clips[0].end, 0);
    EXPECT_EQ(session.tracks[9].clips[0].gainDB, 144);
}

}  // namespace
}  // namespace quorvel
