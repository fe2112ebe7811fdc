/*
 * Checks the conversions between the two forms of a ZelSession, inFlatForm and inPooledForm, and
 * the fade matching of clip_fades. In the flat form each lane of a track has its own clip and file
 * paths sit in overrides; in the pooled form one clip covers its channels and names a pool file.
 * The conversion tests build a session in one form, convert it, and compare tracks, buses, pool
 * files and the log. The LogCapture has to exist before the conversion runs, as its text is where
 * warnings about dropped data are looked for. A session that already has the wanted form is
 * expected back unchanged.
 */
#include "model/session_forms.hpp"

#include <gmock/gmock.h>

#include "model/bridge.hpp"
#include "model/clip_fades.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"

namespace quorvel {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::Not;

// Runs from 900 to 1100, centred on the cut at 1000 where the tests that use it end one clip. Both
// clips on a cut may hold this same fade.
const ZelFade crossfade{.direction = fadeDirection::crossfade, .start = 900, .duration = 200};

ZelTrack flatTrack(const char* name, ZelTrackKind kind, std::vector<ZelNestedClip> clips) {
    ZelTrack track{.fromOrderedTracks = true, .kind = kind, .clips = std::move(clips)};
    // The name belongs to a base of ZelTrack, which the designated initialisers above cannot
    // reach, so it is set afterwards.
    track.name = name;
    return track;
}

/// The start, end, source offset and fade lengths of each clip once its fades are matched.
auto matched(const ZelTrack& track, bool trim = false) {
    const std::vector<PTFade> fades = collectClipFades(track);
    // The matching moves starts, ends and source offsets in place, so it works on clips built from
    // the track's own, which stay as they are. A side without a fade is reported as length 0.
    std::vector<FadedClip> clips(track.clips.begin(), track.clips.end());
    matchFades(clips, fades, trim);
    return mapped(clips, [](const FadedClip& clip) {
        return std::tuple(clip.start, clip.end, clip.sourceIn, clip.fadeIn ? fadeLength(*clip.fadeIn) : 0,
                          clip.fadeOut ? fadeLength(*clip.fadeOut) : 0);
    });
}

TEST(ClipFades, ACrossfadeBecomesAnOverlapOnItsOwnPlaylist) {
    // The earlier clip grows from 1000 to 1100 and the later one starts at 900 instead of 1000.
    // Its source offset goes back by the same 100, from 500 to 400, so that the same sound still
    // plays at the cut. The clip on "Alt" covers the same time but is neither stretched nor
    // trimmed, and trimming leaves the overlap that the crossfade made.
    const ZelTrack track{.clips = {{.end = 1000, .fades = {crossfade}},
                                   {.start = 1000, .end = 2000, .sourceIn = 500, .fades = {crossfade}},
                                   {.end = 1000, .playlistName = "Alt"}}};
    EXPECT_EQ(collectClipFades(track).size(), 1);
    EXPECT_THAT(matched(track, true), ElementsAre(FieldsAre(0, 1100, 0, 0, 200), FieldsAre(900, 2000, 400, 200, 0),
                                                  FieldsAre(0, 1000, 0, 0, 0)));
}

TEST(ClipFades, AFadeIsCollectedOnceForEachPlaylistThatHoldsIt) {
    // Names too long to be held within a text's own room, so that a key that outlived its name would show.
    const std::string first = "Dialogue, the first alternative", second = "Dialogue, the second alternative";
    const ZelTrack track{.clips = {{.end = 1000, .fades = {crossfade}, .playlistName = first},
                                   {.start = 1000, .end = 2000, .fades = {crossfade}, .playlistName = first},
                                   {.end = 1000, .fades = {crossfade}, .playlistName = second}}};
    // The first two clips share one fade on one playlist and yield one entry; the third holds an
    // equal fade on another playlist and yields its own. The playlist is therefore part of what
    // makes a fade the same.
    EXPECT_THAT(mapped(collectClipFades(track), [](const PTFade& fade) { return fade.playlistName; }),
                ElementsAre(first, second));
}

// A crossfade that lasts to the end of the clip that it fades into is the earlier clip's fade-out; the later one
// keeps its own, and the earlier gets none of that.
TEST(ClipFades, ACrossfadeThatEndsWithTheLaterClipLeavesItItsFadeOut) {
    // This one starts on the cut instead of being centred on it, so the later clip keeps its start
    // and source offset and the earlier one alone is stretched, from 1000 to 2000.
    const ZelFade across{.direction = fadeDirection::crossfade, .start = 1000, .duration = 1000};
    // Once the earlier clip is stretched, both clips end at 2000, where this fade stands, so its
    // position alone no longer tells whose it is.
    const ZelFade out{.direction = fadeDirection::out, .start = 2000, .duration = 10};
    const ZelTrack track{
        .clips = {{.end = 1000, .fades = {across}}, {.start = 1000, .end = 2000, .fades = {across, out}}}};
    EXPECT_THAT(matched(track, true), ElementsAre(FieldsAre(0, 2000, 0, 0, 1000), FieldsAre(1000, 2000, 0, 1000, 10)));
}

TEST(ClipFades, TrimmingCutsOverlapsButNotOneChannelAgainstAnother) {
    // On each lane the clip that comes later in the list cuts the longer one back from 1000 to
    // 600. What the long clip held after 700 does not return as a further piece: four clips go in
    // and four come out. The two long clips cover the same time on different lanes and leave each
    // other whole.
    const ZelTrack track{.clips = {{.end = 1000, .chanTargetLane = 0},
                                   {.end = 1000, .chanTargetLane = 1},
                                   {.start = 600, .end = 700, .chanTargetLane = 0},
                                   {.start = 600, .end = 700, .chanTargetLane = 1}}};
    EXPECT_THAT(mapped(matched(track, true), [](auto& clip) { return std::get<1>(clip); }),
                ElementsAre(600, 600, 700, 700));
}

TEST(SessionForms, PooledToFlat) {
    // Two files share the name Take.wav in different folders, so the display names alone tell them
    // apart, and each clip has to end up at its own path.
    ZelSession session{.poolFiles = {{"/a/Take.wav", "Take"}, {"/b/Take.wav", "Take.1"}}};
    const ZelFade overlap{.direction = fadeDirection::crossfade, .duration = 200};
    // The clips already overlap from 900 to 1100, and the earlier one alone holds the crossfade;
    // the later still gets its fade-in of 200 from it. The clip on "A.2" plays two channels and
    // becomes two flat clips, while the first two name no count and stay single. That makes four
    // clips, with those of the playlist last.
    session.tracks = {{.clips = {{.sourceFile = "Take", .end = 1100, .fades = {overlap}},
                                 {.sourceFile = "Take.1", .start = 900, .end = 2000, .playRate = 2}},
                       .extras = ZelTrackExtras{.playlists = {{"A.2",
                                                               {{.sourceFile = "Take",
                                                                 .end = 1100,
                                                                 .extras = ZelClipExtras{.chanSourceCount = 2}}}}}}},
                      {.kind = ZelTrackKind::midi, .extras = ZelTrackExtras{.mute = {{{960000, true}}}}}};
    session.tracks[0].name = "A";
    session.tracks[0].format = "stereo";
    session.tracks[1].name = "M";
    session.tracks[1].commonExtras.edit().midiClips = {{"m", 960000, 960000}};
    const LogCapture log;
    const ZelSession flat = inFlatForm(session);

    const ZelTrack& audio = flat.tracks[0];
    EXPECT_THAT(matched(audio), ElementsAre(FieldsAre(0, 1100, 0, 0, 200), FieldsAre(900, 2000, 0, 200, 0),
                                            FieldsAre(0, 1100, 0, 0, 0), FieldsAre(0, 1100, 0, 0, 0)));
    // The override is looked up by whatever name the flat clip now carries, so the clip and the
    // table have to agree on it.
    EXPECT_EQ(flat.pathOverrides.at(*audio.clips[1].sourceFile), "/b/Take.wav");
    EXPECT_EQ(flat.pathOverrides.at(*audio.clips[0].sourceFile), "/a/Take.wav");
    // The paths move to the relinks; the pool files keep the names that the writer knows their channels by.
    EXPECT_THAT(mapped(flat.poolFiles, [](const ZelPoolFile& file) { return file.displayName(); }),
                ElementsAre("Take", "Take.1"));
    // The second of the two clips split from "A.2" reads the second channel of the file.
    EXPECT_EQ(audio.clips[3].chanSourceStart, 1);
    // The track sets no pan of its own; being stereo, it is given one, whose first side is hard
    // left.
    EXPECT_EQ(audio.extras->pan->front().pan, -100);
    // With neither tempo nor sample rate set, 960000 ticks come to 24000 samples, or 40 ticks to a
    // sample. Mute points on a MIDI track go through the same change as its clips.
    EXPECT_EQ(flat.tracks[1].clips.at(0).start, 24000);
    EXPECT_EQ(flat.tracks[1].extras->mute->front().pos, 24000);
    EXPECT_THAT(log.text(), HasSubstr("WARNING: 'A': not carried into the REAPER project: play rates"));
    EXPECT_EQ(inFlatForm(flat), flat);
}

TEST(SessionForms, HardwareOutputsBecomeOutputBusesAndTheMasterFolderPlaysOnTheMain) {
    // The main output is listed second on purpose: the default monitor has to follow the output of
    // the master folder, not the order of the list.
    ZelSession session{
        .hardwareBuses = {{"Side Out", "mono", {3}, "Side Out"}, {"Main Out", "5.1", {1, 2, 3, 4, 5, 6}, "Main Out"}}};
    session.tracks = {
        {{.name = "MASTER", .commonExtras = ZelTrackCommonExtras{.output = "Main Out", .children = {"F"}}}},
        {{.name = "F", .commonExtras = ZelTrackCommonExtras{.output = "Side Out"}}}};
    // The braces above fill the base alone, so the kind is set here.
    for (ZelTrack& track : session.tracks) track.kind = ZelTrackKind::routingFolder;
    const LogCapture log;
    const ZelSession flat = inFlatForm(session);
    EXPECT_TRUE(flat.hardwareBuses.empty());
    EXPECT_THAT(flat.hardwarePaths,
                ElementsAre(ZelHardwarePath{"Side Out", {3}}, ZelHardwarePath{"Main Out", {1, 2, 3, 4, 5, 6}}));
    ASSERT_EQ(flat.buses.size(), 2);
    // hwPathIndex is a position in hardwarePaths, so the buses and the paths have to keep the same
    // order. The channel counts match the formats: 1 for mono and 6 for 5.1.
    EXPECT_THAT(mapped(flat.buses,
                       [](const ZelBus& bus) {
                           return std::tuple(bus.name, bus.channels, bus.isPhysicalOutput, bus.isDefaultMonitor,
                                             *bus.hwPathIndex);
                       }),
                ElementsAre(std::tuple(std::string("Side Out"), int64_t{1}, true, false, int64_t{0}),
                            std::tuple(std::string("Main Out"), int64_t{6}, true, true, int64_t{1})));
    EXPECT_THAT(log.text(), Not(HasSubstr("Hardware")));
}

TEST(SessionForms, FlatToPooled) {
    ZelSession session{.buses = {{.name = "Out 1-2", .isPhysicalOutput = true}},
                       .videoClips = {{.trackName = "V", .sourceFile = "p.mov", .durationSamples = 10}}};
    session.tracks = {
        flatTrack("A", ZelTrackKind::audio,
                  {{.sourceFile = "G.R.wav", .end = 1000, .chanTargetLane = 1, .fades = {crossfade}},
                   {.sourceFile = "G.L.wav", .end = 1000, .chanTargetLane = 0, .fades = {crossfade}},
                   {.sourceFile = "P.wav", .start = 1000, .end = 2000, .chanTargetLane = 0, .chanSourceStart = 2},
                   {.sourceFile = "P.wav", .start = 1000, .end = 2000, .chanTargetLane = 1, .chanSourceStart = 3},
                   {.sourceFile = "P.wav", .end = 5, .playlistName = "A.2"}}),
        flatTrack("Fader", ZelTrackKind::master, {}),
        flatTrack("M", ZelTrackKind::midi, {{.start = 24000, .end = 48000}}), flatTrack("V", ZelTrackKind::video, {})};
    session.tracks[0].format = "stereo";
    session.tracks[0].extras.edit().playlistOrder = {"A", "A.2"};
    session.tracks[0].commonExtras.edit().output = "Out 1-2";
    const LogCapture log;
    const ZelSession pooled = inPooledForm(session, "/s/Audio Files");

    const ZelTrack& audio = pooled.tracks.at(0);
    ASSERT_EQ(audio.clips.size(), 2);
    EXPECT_EQ(audio.clips[0].sourceFile, "G.L");
    // The clip ends on its cut, and its crossfade says where it starts, whether or not it is centred on the cut.
    EXPECT_EQ(audio.clips[0].end, 1000);
    ASSERT_EQ(audio.clips[0].fades.size(), 1);
    EXPECT_EQ(audio.clips[0].fades[0].start, 900);
    // The crossfade stays with the earlier clip; the later one is not given a copy.
    EXPECT_TRUE(audio.clips[1].fades.empty());
    // Lanes that read channels 2 and 3 of one file fold into a single clip of two channels.
    EXPECT_EQ(audio.clips[1].extras->chanSourceCount, 2);
    EXPECT_EQ(audio.extras->playlists.at(0).clips.size(), 1);
    // A track that plays on a physical output is sent to "CR" in the pooled form, whatever the
    // output was called.
    EXPECT_EQ(audio.commonExtras->output, "CR");
    // The "Fader" track is dropped with a warning, so the MIDI track moves up to index 1 and the
    // video track to 2. 24000 samples turn back into 960000 ticks.
    EXPECT_EQ(pooled.tracks.at(1).commonExtras->midiClips.at(0).positionTick, 960000);
    EXPECT_EQ(pooled.tracks.at(2).clips.at(0).sourceFile, "p.mov");
    // Bare file names are placed in the folder that was passed in, and the video goes to "Video
    // Files" beside it.
    EXPECT_THAT(mapped(pooled.poolFiles, [](auto& file) { return file.path; }),
                ElementsAre("/s/Audio Files/G.L.wav", "/s/Audio Files/G.R.wav", "/s/Audio Files/P.wav",
                            "/s/Video Files/p.mov"));
    EXPECT_THAT(log.text(), HasSubstr("WARNING: 'Fader'"));
    // No folder is needed here, as the paths are already resolved.
    EXPECT_EQ(inPooledForm(pooled, {}), pooled);
}

// An audio track without an output plays only through its sends in a session read with its routing, as in the project
// written from it, and on the control room in one read without.
TEST(SessionForms, AnAudioTrackWithoutAnOutputPlaysOnTheControlRoomOnlyWhereTheSessionKnowsNoRouting) {
    for (const bool hasRoutingData : {true, false}) {
        ZelSession session{.hasRoutingData = hasRoutingData};
        session.tracks = {flatTrack("Dry", ZelTrackKind::audio, {{.sourceFile = "a.wav", .end = 1000}})};
        const LogCapture log;
        const ZelSession pooled = inPooledForm(session, {});
        // The right-hand side is spelled as an optional because std::nullopt and a plain text have
        // no common type for the conditional.
        EXPECT_EQ(pooled.tracks.at(0).commonExtras->output,
                  hasRoutingData ? std::nullopt : std::optional<std::string>("CR"))
            << hasRoutingData;
    }
}

// A session can hold a million tracks that set no more than a name, so none of the roads through the hub makes one of
// them what few tracks set.
TEST(SessionForms, ATrackThatSetsNothingMoreIsGivenNothingOnTheHeap) {
    const ZelSession read = ZelSerialization::decode(R"({"zel":1,"session":{"sampleRate":48000,"tracks":[
        {"name":"Bare","kind":"aux"},{"name":"Noted","kind":"aux","notes":"kept"}]}})")
                                .session;
    const LogCapture log;
    const ZelFlatSession flat = inFlatForm(read);
    const ZelPooledSession pooled = inPooledForm(flat, "/s");
    // Both forms derive from ZelSession, so one loop can check the session as read and after each
    // conversion.
    const ZelSession* const forms[] = {&read, &flat, &pooled};
    for (const ZelSession* session : forms) {
        ASSERT_EQ(session->tracks.size(), 2);
        // isMade tells whether the extras were allocated, which a comparison of values would not
        // show. The second track guards the other side: what is set has to survive.
        EXPECT_FALSE(session->tracks[0].commonExtras.isMade());
        EXPECT_FALSE(session->tracks[0].extras.isMade());
        EXPECT_EQ(session->tracks[1].commonExtras->notes, "kept");
    }
    const PTXSessionSpec spec = makePTXSessionSpec(pooled);
    EXPECT_FALSE(spec.tracks.at(0).commonExtras.isMade());
    EXPECT_EQ(spec.tracks.at(1).commonExtras->notes, "kept");
}

// A clip that names a playlist its track does not list plays on the one that plays, on the way to either writer, and
// is named; one on a listed playlist, or on a track that lists none, is not.
TEST(SessionForms, ClipsOnAPlaylistThatTheTrackDoesNotListAreNamed) {
    ZelSession session;
    session.tracks = {flatTrack("A", ZelTrackKind::audio,
                                {{.sourceFile = "a.wav", .end = 10, .playlistName = "A.2"},
                                 {.sourceFile = "a.wav", .end = 10, .playlistName = "A.9"},
                                 {.sourceFile = "a.wav", .start = 10, .end = 20, .playlistName = "A.9"}}),
                      flatTrack("B", ZelTrackKind::audio, {{.sourceFile = "b.wav", .end = 10, .playlistName = "B.4"}})};
    session.tracks[0].extras.edit().playlistOrder = {"A", "A.2"};
    // The two clips on "A.9" are counted into one message. "A.2" is listed and track B lists no
    // playlists, so neither may be named.
    const std::string named = "'A': 2 clips are on playlist 'A.9', which the track does not list; they are placed";
    {
        const LogCapture log;
        const ZelSession pooled = inPooledForm(session, "/s");
        // These are the two clips from "A.9"; the one on "A.2" goes to its playlist.
        EXPECT_EQ(pooled.tracks.at(0).clips.size(), 2);
        EXPECT_THAT(log.text(), HasSubstr(named));
        EXPECT_THAT(log.text(), Not(HasSubstr("'A.2'")));
        EXPECT_THAT(log.text(), Not(HasSubstr("'B'")));
    }
    // The first capture has ended with its block, so this text comes from the flat conversion
    // alone. The session comes back equal, yet the warning is still given.
    const LogCapture log;
    EXPECT_EQ(inFlatForm(session), session);
    EXPECT_THAT(log.text(), HasSubstr(named));
}

// The lanes of a stereo track that both play a mono file play its one channel; those that name no channel play one
// each.
TEST(SessionForms, FoldedLanesPlayTheChannelsThatTheyName) {
    const auto lanes = [](const char* file, std::optional<int64_t> channel, std::optional<int64_t> other) {
        return std::vector<ZelNestedClip>{
            {.sourceFile = file, .end = 1000, .chanTargetLane = 0, .chanSourceStart = channel},
            {.sourceFile = file, .end = 1000, .chanTargetLane = 1, .chanSourceStart = other}};
    };
    ZelSession session{.poolFiles = {{.path = "/s/M.wav", .name = "M.wav", .channelsHint = 1}}};
    // Both lanes on channel 0 give a start of 0 and a count of 1, and both on channel 1 give 1 and
    // 1. Lanes that name no channel leave start and count unset, which the value_or below reads as
    // 0 and 0.
    for (const auto& [name, clips] : {std::pair{"Mono", lanes("M.wav", 0, 0)}, std::pair{"Right", lanes("S.wav", 1, 1)},
                                      std::pair{"Pair", lanes("P.wav", {}, {})}}) {
        session.tracks.push_back(flatTrack(name, ZelTrackKind::audio, clips));
        session.tracks.back().format = "stereo";
    }
    const ZelSession pooled = inPooledForm(session, "/s");
    const auto picks = mapped(pooled.tracks, [](const ZelTrack& track) {
        const ZelNestedClip& clip = track.clips.at(0);
        return std::pair(clip.chanSourceStart.value_or(0), clip.extras->chanSourceCount.value_or(0));
    });
    EXPECT_THAT(picks, ElementsAre(std::pair(0, 1), std::pair(1, 1), std::pair(0, 0)));
    // M.wav keeps the hint it came with. S.wav and P.wav had none and get 2: reading channel 1
    // takes a file of at least two channels, and so do two lanes that play one each.
    EXPECT_THAT(mapped(pooled.poolFiles, [](const ZelPoolFile& file) { return file.channelsHint.value_or(0); }),
                ElementsAre(1, 2, 2));
}

}  // namespace
}  // namespace quorvel
