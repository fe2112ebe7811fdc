#include <gmock/gmock.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "model/value_ranges.hpp"
#include "support/collections.hpp"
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

// A fade at an edge of a clip lasts no longer than its clip, and a clip's fade-in and fade-out end a sample short of
// where they meet, as a session holds them; a crossfade, which reaches past its clip, is left as it is.
TEST(ValueRanges, AClipsFadesAreHeldInsideItAndApart) {
    using F = std::optional<int64_t>;
    const std::tuple<const char*, F, F, F, F, const char*> cases[] = {
        {"fades that fit", 100, 800, 100, 800, nullptr},
        {"a fade-in longer than its clip", 5000, std::nullopt, 1000, std::nullopt,
         "holds 5000, which is longer than its clip; it is taken as 1000"},
        {"a fade-out as long as its clip", std::nullopt, 1000, std::nullopt, 1000, nullptr},
        {"fades that overlap", 800, 600, 599, 399,
         "holds 800 and 600, which meet in their clip of 1000; they are "
         "taken as 599 and 399"},
        {"fades that touch", 400, 600, 399, 599, "holds 400 and 600, which meet"},
        {"a fade-out longer than its clip after a fade-in", 10, 5000, 4, 994, "holds 5000, which is longer"},
    };
    for (const auto& [name, in, out, inHeld, outHeld, line] : cases) {
        ZelSession session;
        ZelTrack& track = session.tracks.emplace_back();
        track.name = "Dialogue";
        track.clips.reserve(2);
        ZelNestedClip& clip = track.clips.emplace_back(ZelNestedClip{.start = 2000, .end = 3000});
        if (in) clip.fades.push_back({.direction = fadeDirection::in, .start = 2000, .duration = *in});
        if (out) clip.fades.push_back({.direction = fadeDirection::out, .start = 3000, .duration = *out});
        clip.fades.push_back({.direction = fadeDirection::crossfade, .start = 2900, .duration = 4000});
        // The clip that the crossfade joins it to.
        track.clips.push_back({.start = 2900, .end = 9000});
        const std::vector<std::string> lines = bringIntoRange(session);
        if (line == nullptr) {
            EXPECT_THAT(lines, ElementsAre()) << name;
        } else {
            EXPECT_THAT(lines, ElementsAre(HasSubstr(line))) << name;
        }
        const auto duration = [&](const char* direction) -> F {
            const auto fade = std::ranges::find(clip.fades, direction, &ZelFade::direction);
            return fade == clip.fades.end() ? std::nullopt : F(fade->duration);
        };
        EXPECT_EQ(duration(fadeDirection::in), inHeld) << name;
        EXPECT_EQ(duration(fadeDirection::out), outHeld) << name;
        EXPECT_EQ(duration(fadeDirection::crossfade), 4000) << name;
    }
    // A clip of a sample or two has no room for both fades a sample apart, and keeps its fade-in alone.
    for (const int64_t length : {1, 2}) {
        ZelSession session;
        ZelTrack& track = session.tracks.emplace_back();
        track.name = "Dialogue";
        ZelNestedClip& clip = track.clips.emplace_back(ZelNestedClip{.start = 2000, .end = 2000 + length});
        clip.fades.push_back({.direction = fadeDirection::in, .start = 2000, .duration = length});
        clip.fades.push_back({.direction = fadeDirection::out, .start = 2000 + length, .duration = length});
        EXPECT_THAT(bringIntoRange(session), ElementsAre(HasSubstr("they are taken as 1 and none"))) << length;
        std::vector<std::string> kept;
        for (const ZelFade& fade : clip.fades) kept.push_back(fade.direction + " " + std::to_string(fade.duration));
        EXPECT_THAT(kept, ElementsAre("fade_in 1")) << length;
    }
}

// A crossfade lies within the clips that it joins, whether they overlap or meet at a cut and whichever of them holds
// it; one that reaches past them, or past a clip with no neighbour, is taken to start and end with them. Only clips of
// its playlist and channel are its neighbours. Nor does it start before the file of the clip that it fades into, which
// would start with it and play that file early.
TEST(ValueRanges, ACrossfadeIsHeldWithinTheClipsThatItJoins) {
    struct Clip {
        int64_t start, end, sourceIn = 5000;
        std::optional<std::pair<int64_t, int64_t>> crossfade = std::nullopt;
        const char* playlist = nullptr;
        std::optional<int64_t> lane = std::nullopt;
    };
    using Held = std::vector<std::pair<int64_t, int64_t>>;
    const std::pair<int64_t, int64_t> acrossTheCut{900, 200};
    const struct Case {
        const char* name;
        std::vector<Clip> clips;
        Held held;
        const char* line;
    } cases[] = {
        {"overlapping clips", {{0, 1000, 0, {{800, 200}}}, {800, 2000}}, {{800, 200}}, nullptr},
        {"clips that meet at a cut, both holding it",
         {{0, 1000, 0, acrossTheCut}, {1000, 2000, 5000, acrossTheCut}},
         {acrossTheCut, acrossTheCut},
         nullptr},
        {"past the later clip's end",
         {{0, 1000, 0, {{800, 5000}}}, {800, 2000}},
         {{800, 1200}},
         "holds 5000, which reaches past the clips that the crossfade joins; it is taken as 1200"},
        {"held by the later clip, from before the earlier one",
         {{1000, 2000}, {1800, 3000, 5000, {{500, 1500}}}},
         {{1000, 1000}},
         "holds 500, which lies before the clips that the crossfade joins; it is taken as 1000"},
        {"of a clip with no neighbour", {{0, 1000, 0, {{900, 4000}}}}, {{900, 100}}, "it is taken as 100"},
        {"beside a clip of another playlist",
         {{0, 1000, 0, {{900, 4000}}}, {900, 9000, 5000, std::nullopt, "Take 2"}},
         {{900, 100}},
         "it is taken as 100"},
        {"beside a clip on another channel",
         {{0, 1000, 0, {{900, 4000}}, nullptr, 0}, {900, 9000, 5000, std::nullopt, nullptr, 1}},
         {{900, 100}},
         "it is taken as 100"},
        {"across a cut into a clip that starts its file there, held by both",
         {{0, 1000, 0, acrossTheCut}, {1000, 2000, 0, acrossTheCut}},
         {{1000, 100}, {1000, 100}},
         "holds 900, which lies before the file of the clip that the crossfade fades into starts; it is taken as "
         "1000 (1 more"},
        {"across a cut into a clip that starts its file within it, held by the earlier",
         {{0, 1000, 0, acrossTheCut}, {1000, 2000, 40}},
         {{960, 140}},
         "holds 900, which lies before the file of the clip that the crossfade fades into starts; it is taken as 960"},
        {"into a clip that starts before its file",
         {{0, 1000, 0, {{800, 200}}}, {800, 2000, -50}},
         {{800, 200}},
         nullptr},
    };
    for (const Case& test : cases) {
        ZelSession session;
        ZelTrack& track = session.tracks.emplace_back();
        track.name = "Dialogue";
        for (const Clip& clip : test.clips) {
            ZelNestedClip& made = track.clips.emplace_back(
                ZelNestedClip{.start = clip.start, .end = clip.end, .sourceIn = clip.sourceIn});
            if (clip.crossfade) {
                made.fades.push_back({.direction = fadeDirection::crossfade,
                                      .start = clip.crossfade->first,
                                      .duration = clip.crossfade->second});
            }
            if (clip.playlist) made.playlistName = std::string(clip.playlist);
            made.chanTargetLane = clip.lane;
        }
        const std::vector<std::string> lines = bringIntoRange(session);
        if (test.line == nullptr) {
            EXPECT_THAT(lines, ElementsAre()) << test.name;
        } else {
            EXPECT_THAT(lines, ElementsAre(HasSubstr(test.line))) << test.name;
        }
        Held held;
        for (const ZelNestedClip& clip : track.clips) {
            for (const ZelFade& fade : clip.fades) held.emplace_back(fade.start, fade.duration);
        }
        EXPECT_EQ(held, test.held) << test.name;
    }
}

// A pan lies from full left to full right, on a track's lanes and static pans and on a send's lanes alike, and the
// session's pan depth is one from the shallowest a session takes to the deepest.
TEST(ValueRanges, PansAreHeldFromFullLeftToFullRight) {
    ZelSession session;
    session.panDepthDB = -100;
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Dialogue";
    track.commonExtras.edit().panStaticL = 700;
    track.commonExtras.edit().panStaticR = -101;
    track.extras.edit().pan = {{{.pos = 0, .pan = -300}, {.pos = 10, .pan = 100}}};
    track.extras.edit().panR = {{{.pos = 0, .pan = INT64_MAX}}};
    track.extras.edit().sends = {
        {.slot = 0, .bus = "Verb", .pan = {{{.pos = 0, .pan = 250}}}, .panR = {{{.pos = 0, .pan = -5}}}}};

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("pan" of track 'Dialogue' holds -300, which no session can hold; it is )"
                                      "taken as -100 (1 more of that key are taken in too)"),
                            HasSubstr(R"("panDepthDB" of the session holds -100, which no session can hold; it is )"
                                      "taken as -6."),
                            HasSubstr(R"("panR" of track 'Dialogue' holds 9223372036854775807)"),
                            HasSubstr(R"("panStaticL" of track 'Dialogue' holds 700)"),
                            HasSubstr(R"("panStaticR" of track 'Dialogue' holds -101)")));
    EXPECT_EQ(track.commonExtras->panStaticL, 100);
    EXPECT_EQ(track.commonExtras->panStaticR, -100);
    EXPECT_EQ((*track.extras->pan)[0].pan, -100);
    EXPECT_EQ((*track.extras->pan)[1].pan, 100);
    EXPECT_EQ((*track.extras->panR)[0].pan, 100);
    EXPECT_EQ((*track.extras->sends[0].pan)[0].pan, 100);
    EXPECT_EQ((*track.extras->sends[0].panR)[0].pan, -5);
}

// A note's pitch, velocity and channel and a controller's number and value lie inside what a MIDI message holds, a
// note sounds (a note-on of velocity 0 ends a note), a controller is of a kind that both writers carry, and no note or
// event lies before its clip's start, in the clips of either form of the session and in its playlists, so that neither
// writer wraps them onto another note, controller or channel, nor plays a note that the other does not, nor a REAPER
// source moves every later event.
TEST(ValueRanges, MIDIValuesAreHeldToWhatAMessageHolds) {
    const std::vector<ZelMIDINote> notes = {
        {.pitch = 200, .velocity = 300, .channel = 16},
        {.startTick = -480, .pitch = -1, .lengthTick = -5, .velocity = -5, .channel = -1},
        {.pitch = 127, .velocity = 127, .channel = 15},
        {.pitch = 60, .velocity = 0}};
    const std::vector<ZelMIDIController> controllers = {
        {.ctrlType = midiControllerType::controlChange, .ctrlNum = 7, .breakpoints = {{0, 255}, {-1, -3}, {2, 100}}},
        {.ctrlType = midiControllerType::controlChange, .ctrlNum = 200, .breakpoints = {{0, 1}}},
        {.ctrlType = midiControllerType::pitchBend, .breakpoints = {{0, -20'000}, {1, 9'000}, {2, 8'191}}},
        // Kinds that neither writer carries, which are left out.
        {.ctrlType = 5, .breakpoints = {{0, 1}}},
        {.ctrlType = 0, .breakpoints = {{0, 1}}}};
    const std::vector<ZelMIDINote> heldNotes = {{.pitch = 127, .velocity = 127, .channel = 15},
                                                {.pitch = 0, .velocity = 1, .channel = 0},
                                                {.pitch = 127, .velocity = 127, .channel = 15},
                                                {.pitch = 60, .velocity = 1}};
    const std::vector<std::vector<MIDIBreakpoint>> heldPoints = {
        {{0, 127}, {0, 0}, {2, 100}}, {{0, 1}}, {{0, -8'192}, {1, 8'191}, {2, 8'191}}};
    ZelSession session;
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Keys";
    ZelNestedClip& flat = track.clips.emplace_back();
    flat.extras.edit().midiNotes = notes;
    flat.extras.edit().midiControllers = controllers;
    ZelTrackCommonExtras& common = track.commonExtras.edit();
    common.midiClips = {{.name = "Pooled", .notes = notes, .controllers = controllers}};
    common.midiPlaylists = {
        {.name = "Keys.2", .clips = {{.name = "Other", .notes = notes, .controllers = controllers}}}};

    // Each is named under the key of its list in the file, of either form of clip.
    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("controllers" of a MIDI clip of track 'Keys' holds 255, which no session )"
                                      "can hold; it is taken as 127 (9 more of that key are taken in too)"),
                            HasSubstr(R"("ctrlNum" of a MIDI clip of track 'Keys' holds 200, which no session can )"
                                      "hold; it is taken as 127 (2 more of that key are taken in too)"),
                            HasSubstr(R"("ctrlType" of a MIDI clip of track 'Keys' holds 5, a kind of controller )"
                                      "that neither writer carries; its 1 event is left out (5 more of that key"),
                            HasSubstr(R"("midiControllers" of a MIDI clip of track 'Keys' holds 255, )"),
                            HasSubstr(R"("midiNotes" of a MIDI clip of track 'Keys' holds 200, )"),
                            HasSubstr(R"("notes" of a MIDI clip of track 'Keys' holds 200, )")));
    const auto points = [](const std::vector<ZelMIDIController>& lanes) {
        std::vector<std::vector<MIDIBreakpoint>> found;
        for (const ZelMIDIController& lane : lanes) found.push_back(lane.breakpoints);
        return found;
    };
    const auto numbers = [](const std::vector<ZelMIDIController>& lanes) {
        return mapped(lanes, [](const ZelMIDIController& lane) { return lane.ctrlNum; });
    };
    const std::vector<int64_t> heldNumbers = {7, 127, 0};
    EXPECT_EQ(*flat.extras->midiNotes, heldNotes);
    EXPECT_EQ(points(*flat.extras->midiControllers), heldPoints);
    EXPECT_EQ(numbers(*flat.extras->midiControllers), heldNumbers);
    for (const ZelMIDIClip& clip : {track.commonExtras->midiClips[0], track.commonExtras->midiPlaylists[0].clips[0]}) {
        EXPECT_EQ(clip.notes, heldNotes) << clip.name;
        EXPECT_EQ(points(clip.controllers), heldPoints) << clip.name;
        EXPECT_EQ(numbers(clip.controllers), heldNumbers) << clip.name;
    }
}

// A video clip is placed, and lasts, as a clip of audio is: not before the start, nor for less than nothing.
TEST(ValueRanges, AVideoClipIsHeldAsAClipIs) {
    ZelSession session;
    session.videoClips = {{.sourceFile = "Reel 1.mov",
                           .timelineStartFrames = -240,
                           .timelineStartSamples = -384'384,
                           .sourceInFrames = -1,
                           .sourceInSamples = -1'601,
                           .durationFrames = -1,
                           .durationSamples = -5},
                          {.sourceFile = "Reel 2.mov",
                           .timelineStartFrames = 240,
                           .timelineStartSamples = INT64_MAX,
                           .durationFrames = 24,
                           .durationSamples = 48'000}};

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("durationFrames" of video clip 'Reel 1.mov' holds -1, )"),
                            HasSubstr(R"("durationSamples" of video clip 'Reel 1.mov' holds -5, )"),
                            HasSubstr(R"("sourceInFrames" of video clip 'Reel 1.mov' holds -1, )"),
                            HasSubstr(R"("sourceInSamples" of video clip 'Reel 1.mov' holds -1601, )"),
                            HasSubstr(R"("timelineStartFrames" of video clip 'Reel 1.mov' holds -240, )"),
                            HasSubstr(R"("timelineStartSamples" of video clip 'Reel 1.mov' holds -384384, which no )"
                                      "session can hold; it is taken as 0 (1 more of that key are taken in too)")));
    const ZelVideoClip& early = session.videoClips[0];
    EXPECT_EQ(std::tuple(early.timelineStartFrames, early.timelineStartSamples, early.sourceInFrames,
                         early.sourceInSamples, early.durationFrames, early.durationSamples),
              std::tuple(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(session.videoClips[1].timelineStartSamples, static_cast<int64_t>(valueRanges::mostSamples));
    EXPECT_EQ(session.videoClips[1].durationSamples, 48'000);
}

// A surround panner places its inputs from -100 to 100 and shares them out from 0 to 100 per cent, on a track and on a
// send alike; its LFE is a gain, which each writer holds itself.
TEST(ValueRanges, ASurroundPannersLanesAreHeldToTheirRanges) {
    ZelSession session;
    ZelTrack& track = session.tracks.emplace_back();
    track.name = "Stems";
    ZelSurroundPan panner;
    panner.frontPan = {{{.pos = 0, .value = -300}, {.pos = 10, .value = 100}}};
    panner.rearPanR = {{{.pos = 0, .value = 101}}};
    panner.centerPercent = {{{.pos = 0, .value = 250}}};
    panner.divergenceFront = {{{.pos = 0, .value = -1}}};
    panner.heightR = {{{.pos = 0, .value = 50}}};
    panner.lfe = {{{.pos = 0, .dB = 60}}};
    track.extras.edit().surroundPan = {panner};
    track.extras.edit().sends = {{.slot = 0, .bus = "Verb", .surround = panner}};

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("centerPercent" of track 'Stems' holds 250, which no session can hold; it is )"
                                      "taken as 100 (1 more of that key are taken in too)"),
                            HasSubstr(R"("divergenceFront" of track 'Stems' holds -1)"),
                            HasSubstr(R"("frontPan" of track 'Stems' holds -300)"),
                            HasSubstr(R"("rearPanR" of track 'Stems' holds 101)")));
    for (const ZelSurroundPan& held : {track.extras->surroundPan[0], *track.extras->sends[0].surround}) {
        EXPECT_EQ((*held.frontPan)[0].value, -100);
        EXPECT_EQ((*held.frontPan)[1].value, 100);
        EXPECT_EQ((*held.rearPanR)[0].value, 100);
        EXPECT_EQ((*held.centerPercent)[0].value, 100);
        EXPECT_EQ((*held.divergenceFront)[0].value, 0);
        EXPECT_EQ((*held.heightR)[0].value, 50);
        EXPECT_EQ((*held.lfe)[0].dB, 60);
    }
}

// Each send of a track takes one of the ten slots of a session's track, which leaves a send out that has none: one
// without a slot, outside them or on one that a send before it took takes the first that is free.
TEST(ValueRanges, EachSendTakesASlotOfItsOwn) {
    ZelSession session;
    session.tracks.resize(2);
    ZelTrack& track = session.tracks[0];
    track.name = "Dialogue";
    const std::vector<std::optional<int64_t>> slots = {3, std::nullopt, 3, 1000, -1};
    for (const auto& slot : slots) track.extras.edit().sends.push_back({.slot = slot, .bus = "Verb"});
    ZelTrack& many = session.tracks[1];
    many.name = "Busy";
    many.extras.edit().sends.edit().assign(sendSlotCount + 1, ZelSend{.bus = "Verb"});

    EXPECT_THAT(bringIntoRange(session),
                ElementsAre(HasSubstr(R"("slot" of a send of track 'Dialogue' holds none, which no session can hold; )"
                                      "it is taken as 0 (14 more of that key are taken in too)")));
    std::vector<std::optional<int64_t>> held;
    for (const ZelSend& send : track.extras->sends) held.push_back(send.slot);
    EXPECT_EQ(held, (std::vector<std::optional<int64_t>>{3, 0, 1, 2, 4}));
    EXPECT_EQ(many.extras->sends[sendSlotCount - 1].slot, sendSlotCount - 1);
    EXPECT_EQ(many.extras->sends[sendSlotCount].slot, std::nullopt);
}

// A session is written at a rate from 8 kHz to 384 kHz; a session at any other would have its positions played at
// another rate, and is refused on the way to either writer.
TEST(ValueRanges, ASampleRateIsOneASessionIsWrittenAt) {
    for (const int64_t rate : {8'000, 44'100, 384'000}) {
        ZelSession session{.sampleRate = rate};
        EXPECT_NO_THROW(bringIntoRange(session)) << rate;
    }
    for (const int64_t rate : {7'999, 384'001, 768'000}) {
        ZelSession session{.sampleRate = rate};
        EXPECT_THROW(bringIntoRange(session), Error) << rate;
    }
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
    EXPECT_EQ(session.tracks[9].clips[0].gainDB, valueRanges::gain.highest);
}

}  // namespace
}  // namespace quorvel
