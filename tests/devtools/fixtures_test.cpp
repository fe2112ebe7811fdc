/*
 * Checks the table of test sessions by building them in the process: that names are found exactly,
 * that colours, sizes and folder membership come out as computed, and how builds deal with
 * recordings. Fixtures look for recordings in the audio folder beside the session's path, so those
 * tests use a temporary folder and fill it with just the files they need. A missing recording may
 * drop a track, leave the pool empty or be replaced by a tone, depending on the fixture.
 */
#include <gmock/gmock.h>

#include <set>

#include "devtools/fixture_table.hpp"
#include "devtools/fixtures.hpp"
#include "devtools/test_media.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::devtools {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Generic, so that one lambda serves both tracks and clips.
const auto nameOf = [](const auto& each) { return each.name; };

TEST(FixtureTable, NamesAreDistinctAndMatchedExactly) {
    std::set<std::string_view> names;
    // insert() gives false as its second value for a name that is already there, so the message
    // tells which one is repeated.
    for (const Fixture& fixture : fixtureTable()) EXPECT_TRUE(names.insert(fixture.name).second) << fixture.name;
    EXPECT_EQ(names.size(), 152u);
    EXPECT_EQ(findFixture("states")->name, "states");
    EXPECT_EQ(findFixture("all-formats")->name, "all-formats");
    for (const char* unknown : {"States", "states ", "all-formats-state", ""}) EXPECT_FALSE(findFixture(unknown));
    const std::string out = "/nowhere/x.ptx";
    // Two names can lead to the same session: both builds, given the same path, must compare
    // equal.
    EXPECT_EQ(findFixture("single-track-to-subpath")->build(out), findFixture("stage-c-track-to-subpath")->build(out));
}

TEST(FixtureTable, MarkerNamesSpellTheirColour) {
    const auto markers = makeMarkers300Fixture().markers;
    ASSERT_EQ(markers.size(), 300u);
    // The 300 markers share the 360 degrees of hue, 1.2 each. Marker 12 is at 14.4 and still red,
    // marker 13 at 15.6 and orange, so the names change at 15 degrees. Marker 288, at 345.6, is
    // red again.
    const std::pair<size_t, std::string> cases[] = {
        {0, "#FF0000 (Red)"},     {1, "#FF0500 (Red)"},       {12, "#FF3D00 (Red)"},    {13, "#FF4200 (Orange)"},
        {25, "#FF8000 (Orange)"}, {50, "#FFFF00 (Yellow)"},   {100, "#00FF00 (Green)"}, {150, "#00FFFF (Cyan)"},
        {200, "#0000FF (Blue)"},  {250, "#FF00FF (Magenta)"}, {288, "#FF003D (Red)"},   {299, "#FF0005 (Red)"}};
    for (const auto& [index, name] : cases) EXPECT_EQ(markers[index].name, name) << index;
    // Markers are 48000 apart, so the last is at 299 * 48000. Numbers start at 1, positions at 0.
    EXPECT_EQ(markers[299].position, 14352000);
    EXPECT_EQ(markers[299].number, 300);
    // Hues wrap round the circle, so -30 is 330. Halves round up: 127.5 becomes 128. Without
    // saturation the hue makes no difference.
    EXPECT_EQ(hsvToRGB(-30, 1, 1), hsvToRGB(330, 1, 1));
    EXPECT_EQ(hsvToRGB(330, 1, 1), (RGB{255, 0, 128}));
    EXPECT_EQ(hsvToRGB(77, 0, 0.5), (RGB{128, 128, 128}));
}

TEST(FixtureTable, StressSessionHasItsSize) {
    const PTXSessionSpec spec = makeMegaStressFixture("/media/Session.ptx");
    size_t clips = 0, faded = 0, sends = 0, playlists = 0;
    for (const PTXTrackSpec& track : spec.tracks) {
        sends += track.sends.size();
        playlists += track.playlists.size();
        // Counts the track's own clips and those of its first playlist. The null pointer stands
        // for a track without playlists, and is skipped.
        for (const auto* list : {&track.clips, track.playlists.empty() ? nullptr : &track.playlists[0].clips}) {
            if (!list) continue;
            clips += list->size();
            // A clip with any fade counts once, however many it has.
            faded +=
                static_cast<size_t>(std::ranges::count_if(*list, [](const auto& clip) { return !clip.fades.empty(); }));
        }
    }
    EXPECT_EQ(spec.tracks.size(), 470u);
    EXPECT_EQ(clips, 79250u);
    EXPECT_EQ(faded, 66400u);
    EXPECT_EQ(sends, 4600u);
    EXPECT_EQ(playlists, 32u);
    // The path is derived from the session's folder, /media.
    EXPECT_EQ(spec.poolFiles.at(3).path, "/media/Video Files/Halvik_60sec.mov");
    // Within each kind the numbers go up by 32, as in Mono 1, 33, 65, so a folder takes every 32nd
    // track of a kind. The nested folder comes first.
    EXPECT_THAT(spec.tracks[0].commonExtras->children,
                ElementsAre("RF c0_L1", "Aux 1", "Aux 33", "Mono 1", "Mono 33", "Mono 65", "Mono 97", "Mono 129",
                            "Stereo 11", "Stereo 43", "Stereo 75", "Stereo 107", "Stereo 139", "5.1 21", "5.1 53"));
    EXPECT_EQ(spec.tracks[3].commonExtras->children.size(), 14u)
        << "the deepest folder of a chain holds only its tracks";
}

TEST(FixtureTable, EachSendsMegaTrackHasOneInactiveSend) {
    std::string inactive;
    for (const PTXTrackSpec& track : makeSendsMegaFixture().tracks) {
        for (const auto& [letter, send] : track.sends) {
            if (!send.active) inactive += letter;
        }
    }
    // Letters are gathered in the order of the tracks. They run backwards from J to A and then
    // start again at J, 18 in all.
    EXPECT_EQ(inactive, "JIHGFEDCBAJIHGFEDC");
}

/// The fixtures that play test recordings, with none of them beside the session.
TEST(FixtureTable, MissingRecordingsAreWarnedOfOrLeftOutOfThePool) {
    const TemporaryDirectory folder;
    const std::string out = folder / "Session.ptx";
    const LogCapture log;
    const PTXSessionSpec formats = makeClipsGainFormatsFixture(out);
    // This fixture leaves out the track of each missing recording, yet keeps its markers.
    EXPECT_TRUE(formats.tracks.empty() && formats.poolFiles.empty());
    EXPECT_EQ(formats.markers.size(), 3u);
    EXPECT_THAT(log.text(), HasSubstr("  WARNING: 3.0_20sec.wav missing — skipping 3.0 track\n"));
    // Counted before the other fixtures are built, since the same capture would also take their
    // lines.
    EXPECT_EQ(splitSkippingEmpty(log.text(), '\n').size(), 6u);

    const PTXSessionSpec single = makeClipsOnlyFormatFixture(out, "stereo", "Stereo_20sec.wav");
    // Here the track and its clips stay, and only the pool is left empty.
    EXPECT_TRUE(single.poolFiles.empty());
    EXPECT_THAT(mapped(single.tracks.at(0).clips, nameOf), ElementsAre("Clip1", "Clip2"));

    const PTXSessionSpec full = makeFullFileFixture(out, "Stereo interleaved 2h.wav", "stereo");
    EXPECT_TRUE(full.poolFiles.empty());
    // With no file to measure, the clip gets two hours at 48000 samples a second: 7200 * 48000.
    EXPECT_EQ(full.tracks.at(0).clips.at(0).end, 345600000);
    EXPECT_EQ(makeTenTracksSourceFixture(out).poolFiles.size(), 1u) << "listed whether or not it is there";
}

TEST(FixtureTable, RecordingsBesideTheSessionJoinThePool) {
    const TemporaryDirectory folder;
    const std::string out = folder / "Session.ptx";
    const std::string audio = audioMediaFolder(out);
    // Two channels of 100 samples each: the file's name does not give its real length.
    test::writeWav(joinPath(audio, "Stereo_20sec.wav"), {{1, 2}, 100});
    test::writeWav(joinPath(audio, "5.1_20sec.wav"), {{1, 2, 3, 4, 5, 6}, 100});
    test::writeWav(joinPath(audio, "Stereo interleaved 2h.wav"), {{1, 2}, 1000});
    // Present but unreadable, which must have the same effect as a missing file: no pool entry,
    // and the length assumed for two hours.
    writeFileAtomically(joinPath(audio, "Mono 2h.wav"), "not a wave");

    const LogCapture log;
    const PTXSessionSpec formats = makeClipsOnlyFormatsFixture(out);
    // Only the formats whose recordings were written above get a track.
    EXPECT_THAT(mapped(formats.tracks, nameOf), ElementsAre("stereo Clips", "5.1 Clips"));
    // The name of a pool file is optional and has to be dereferenced, so nameOf does not serve
    // here.
    EXPECT_THAT(mapped(formats.poolFiles, [](const ZelPoolFile& file) { return *file.name; }),
                ElementsAre("Stereo_20sec", "5.1_20sec"));

    const PTXSessionSpec full = makeFullFileFixture(out, "Stereo interleaved 2h.wav", "stereo");
    EXPECT_EQ(full.poolFiles.size(), 1u);
    EXPECT_EQ(full.tracks.at(0).clips.at(0).end, 1000) << "as long as the file";
    const PTXSessionSpec unreadable = makeFullFileFixture(out, "Mono 2h.wav", "mono");
    EXPECT_TRUE(unreadable.poolFiles.empty());
    EXPECT_EQ(unreadable.tracks.at(0).clips.at(0).end, 345600000);
}

TEST(FixtureTable, TheMonoClipFallsBackToAToneOfItsOwn) {
    const TemporaryDirectory folder;
    const std::string out = folder / "Session.ptx";
    const std::string tone = joinPath(audioMediaFolder(out), "test-tone-1khz.wav");
    // Building this fixture also writes to disk: without Mono_20sec.wav it makes the tone in the
    // audio folder.
    const PTXSessionSpec spec = makeClipsOnlyMonoFixture(out);
    EXPECT_EQ(fileSize(tone), 1920044u);
    EXPECT_EQ(spec.poolFiles.at(0).name, "test-tone-1khz");
    EXPECT_EQ(spec.tracks.at(0).clips.at(0).sourceFile, "test-tone-1khz");

    // Replaced by 10 bytes of text, the tone must keep that size after another build: a file
    // already there is not written again.
    writeFileAtomically(tone, "left alone");
    makeClipsOnlyMonoFixture(out);
    EXPECT_EQ(fileSize(tone), 10u);

    // The recording is preferred once it exists, even with the tone still beside it.
    test::writeWav(joinPath(audioMediaFolder(out), "Mono_20sec.wav"));
    EXPECT_EQ(makeClipsOnlyMonoFixture(out).poolFiles.at(0).name, "Mono_20sec");
}

}  // namespace
}  // namespace quorvel::devtools
