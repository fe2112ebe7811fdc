/*
 * Builds small Resolve archives in memory and checks what the importer makes of them: tracks,
 * clips, fades, gains and automation, the camera sound it extracts, and the lines it logs or
 * reports. A typical test composes documents with the archive builder, hands them to `convert` or
 * to `DrpToTimeline::bridgeTelling`, and reads the session back as short strings through
 * `clipsOf`. Sessions count in samples at 48 kHz, and timelines run at 24 frames a second unless a
 * test sets another rate. Tests on real archives are skipped where the corpus is absent, and some
 * tests run the command-line program to check its output and the files it writes.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "drp/archive_builder.hpp"
#include "drp/drp_parser.hpp"
#include "drp/drp_to_timeline.hpp"
#include "drp/project/xml_scan.hpp"
#include "model/value_ranges.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "support/collections.hpp"
#include "support/inflate.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::drp::test {
namespace {

using namespace ::testing;
using namespace quorvel::test;

// The length of a frame in samples: 48000 samples over 24 frames. Tests that set another frame
// rate must not use it to convert that rate's frames.
constexpr int64_t frame = 2000;

// Gives a test its own folder, a capture of the log, and builders for a timeline called `Edit`
// that starts at frame 86400, which is also the default start of a `ClipSpec`. A track built for
// the sequence `Edit` therefore lies on that timeline without further settings.
class Resolve : public Test {
protected:
    // The entries are packed and unpacked again before they are parsed, so the archive reader
    // takes part in each conversion. `Test.drp` is only a name that is passed on, and no such file
    // is written here. Camera sound goes to `Media` in the test's folder.
    ZelSession convert(const ArchiveEntries& entries, bool expandAllChannels = false) {
        return DrpToTimeline::bridge(DrpParser::parse(readZipEntries(zip(entries)), "Test.drp"), folder / "Media",
                                     expandAllChannels);
    }

    /// A timeline of 24 frames a second from the hour, unless the settings say otherwise.
    /// A video of a tenth of a second at `path` whose sound is the file `sound`.
    static bool writeVideo(const std::string& path, const std::string& sound) {
        // The sound is copied and not encoded, so a test can compare the extracted samples with
        // the exact values of the WAV file. The picture lasts 0.1 s, but nothing here shortens the
        // sound to it.
        return runProcess({"ffmpeg", "-f", "lavfi", "-i", "color=s=16x16:d=0.1", "-i", sound, "-c:a", "copy", path})
            .succeeded();
    }

    static std::string timeline(const std::string& settings = "") {
        // The settings stand before the defaults because the first readable element of a name
        // counts. Placed after them, a test's own `FrameRate` or `MediaExtents` would be ignored.
        return sequenceItem("Sm2MpTimelineClip", "Edit", settings + hourAt24);
    }

    // The first number of `MediaExtents` is the start in seconds: 3600 s at 24 frames a second is
    // frame 86400. Both elements hold two doubles, and an extent with only one is not read at all.
    static inline const std::string hourAt24 =
        element("FrameRate", doubles({24, 0})) + element("MediaExtents", doubles({3600, 60}));

    /// "file:channel start+length@in" in frames, with "muted" where it is.
    static std::vector<std::string> clipsOf(const ZelTrack& track) {
        return mapped(track.clips, [](const ZelNestedClip& clip) {
            // Channels are counted from 0 in the session and from 1 here, so a clip that has
            // chosen none shows as 0. The divisions drop what is left of a frame, so a position
            // that is off by a few samples may not show.
            return fmt::format("{}:{} {}+{}@{}{}", *clip.sourceFile, clip.chanSourceStart.value_or(-1) + 1,
                               clip.start / frame, (clip.end - clip.start) / frame, clip.sourceIn / frame,
                               clip.muted ? " muted" : "");
        });
    }

    /// A multicam clip whose sequence starts at the hour, as its angles' clips do by default.
    static std::string multicam(const std::string& id) {
        // The angles are tracks built for this same id. `MediaTrackIdx` of a clip that shows the
        // multicam counts them from 0, in the order of the document.
        return sequenceItem("Sm2MpMulticamClip", id, element("MediaExtents", doubles({3600, 60})));
    }

    static std::vector<std::string> trackNames(const ZelSession& session) {
        return mapped(session.tracks, [](const ZelTrack& track) { return track.name.str(); });
    }

    TemporaryDirectory folder;
    // Gathers the lines of the whole test. A test that loops over cases makes a capture for each,
    // since a line logged by an earlier case would otherwise satisfy or break the check of a later
    // one.
    LogCapture log;
};

TEST_F(Resolve, RealArchivesGiveTheirTracksAndClips) {
    SKIP_WITHOUT_CORPUS();
    // The space before each count is part of the check: without it, `1 clips` would also be found
    // in `11 clips`.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"v20-edit", 4, " 32 clips"}, {"v21-one-clip", 1, " 1 clips"}, {"v21-empty", 1, " 0 clips"}};
    for (const auto& [name, audioTracks, clips] : cases) {
        std::string summary;
        const ZelSession session = DrpToTimeline::bridge(corpusPath(fmt::format("drp/{}.drp", name)), folder / "Media",
                                                         false, [&](const std::string& text) { summary = text; });
        EXPECT_EQ(std::ranges::count(session.tracks, ZelTrackKind::audio, &ZelTrack::kind), audioTracks) << name;
        EXPECT_THAT(summary, HasSubstr(clips));
        EXPECT_EQ(session.startTcSeconds, 3600);
    }
    EXPECT_THAT(log.text(), Not(HasSubstr("Fairlight")));
}

// Only the sound of a timeline is read; the report says how many of its video clips are left out.
TEST_F(Resolve, TheVideoClipsLeftOutAreCounted) {
    // Gives the report for a timeline with the given number of video clips on a track of type 0,
    // beside one audio clip. The audio clip keeps the timeline worth reading when the count is
    // zero.
    const auto withVideoClips = [&](int count) {
        std::string clips;
        for (int index = 0; index < count; ++index) {
            clips +=
                record("Sm2TiVideoClip", fmt::format("v{}", index), element("Start", std::to_string(86400 + index)));
        }
        const std::string video = record("Sm2TiTrack", "EditV1",
                                         element("Type", "0") + element("Sequence", "Edit") + element("Items", clips));
        return DrpToTimeline::bridgeTelling(
                   DrpParser::parse(
                       readZipEntries(
                           zip(archive(timeline() + audioItem("a", "/a.wav", 1),
                                       {video + audioTrack("Edit", "", clip({"a", 86400, 24, 0, "/a.wav", {1}}), 1)}))),
                       "Test.drp"),
                   folder / "Media", false)
            .leftBehind;
    };
    // No line at all for zero, and the singular for one: the three counts cover each form of the
    // sentence.
    EXPECT_THAT(withVideoClips(0), Not(Contains(HasSubstr("video clip"))));
    EXPECT_THAT(withVideoClips(1), Contains("1 video clip of the timeline is left out: only its sound is read"));
    EXPECT_THAT(withVideoClips(20), Contains("20 video clips of the timeline are left out: only its sound is read"));
    // The built cases come first, so they run on a machine without the corpus too; the skip ends
    // the test from here on.
    SKIP_WITHOUT_CORPUS();
    EXPECT_THAT(DrpToTimeline::bridgeTelling(corpusPath("drp/v20-edit.drp"), folder / "Media").leftBehind,
                Contains("137 video clips of the timeline are left out: only its sound is read"));
}

TEST_F(Resolve, ARealEditKeepsItsGainsKeyframesAndFades) {
    SKIP_WITHOUT_CORPUS();
    const ZelSession session = DrpToTimeline::bridge(corpusPath("drp/v20-edit.drp"), folder / "Media");
    // Tracks that come from a compound clip follow the timeline's own, so the last track is one of
    // those.
    const ZelNestedClip& inCompound = session.tracks.back().clips.at(0);
    EXPECT_EQ(std::tuple(inCompound.start, inCompound.end, inCompound.sourceIn),
              std::tuple(0, 400 * frame, 158 * frame));
    EXPECT_EQ(inCompound.gainDB, -10);
    EXPECT_EQ(inCompound.fades.at(0).duration, 56 * frame);

    const auto& dialogue = std::ranges::find(session.tracks, "A1", &ZelTrack::name)->clips;
    const auto launch = std::ranges::find(dialogue, "launch.mp4", &ZelNestedClip::name);
    EXPECT_THAT(*launch->gainBreakpoints, ElementsAre(FieldsAre(288 * frame, DoubleNear(-3.74, 0.01), 0),
                                                      FieldsAre(298 * frame, DoubleNear(-9.74, 0.01), 0)));

    // This clip runs at 120%, and its first keyframe lies on its first frame.
    const auto retimed = std::ranges::find(dialogue, (90901 - 86400) * frame, &ZelNestedClip::start);
    // A clip at 120% has gone through 1.2 source frames for each frame of its in point, so 252
    // becomes 302.4 frames, or 604800 samples. Ten samples are allowed for rounding.
    EXPECT_NEAR(retimed->sourceIn, 252 * 1.2 * frame, 10);
    // Breakpoints are counted in the source and not on the timeline, so a keyframe on the clip's
    // first frame has the position of its in point.
    EXPECT_EQ(retimed->gainBreakpoints->front().pos, retimed->sourceIn);
    EXPECT_THAT(log.text(), HasSubstr("runs at 120% speed — the speed is not carried"));
}

// Two recordings are both called T01.wav, and the second gets the name T01_2.wav in the session.
// The video `cam` has two channels of its own but is linked to the four-channel recorder, so its
// clips must choose from the recorder's channels 1 to 4.
TEST_F(Resolve, FilesOfOneNameStayApartAndLinkedAudioPlaysItsOwnChannels) {
    const std::string recorder = "0a1b2c3d-0000-4000-8000-123456789abc";
    const ZelSession session = convert(
        archive(
            timeline() + audioItem("day1", "/Day1/T01.wav", 1) + audioItem(recorder, "/Day2/T01.wav", 4) +
                videoItem("cam", "/A.mov", 2, recorder),
            {audioTrack(
                 "Edit", "R&amp;B",
                 clip({"day1", 86400, 24, 0, "/Day1/T01.wav", {1}}) + clip({"gone", 86424, 24, 0, "/R&amp;B.wav"}), 1) +
             audioTrack(
                 "Edit", "",
                 clip({"cam", 86448, 24, 12, "/A.mov", {3, 4}}) + clip({"cam", 86472, 24, 12, "/A.mov", {4, 2}}))}),
        true);
    EXPECT_THAT(trackNames(session),
                ElementsAre("A1 R&B", "A2", "A.mov ch1 (unused)", "A.mov ch2 (unused)", "A.mov ch3 (unused)"));
    // The item `gone` is not in the pool, so its clip is found by the path it carries, and shows
    // channel 0 because it names none. The `&amp;` of the document is read back as a plain
    // ampersand.
    EXPECT_THAT(clipsOf(session.tracks[0]), ElementsAre("T01.wav:1 0+24@0", "R&B.wav:0 24+24@0"));
    // A clip with two channels becomes two clips at one place, in the order the channels are
    // chosen: {4, 2} gives 4 before 2.
    EXPECT_THAT(clipsOf(session.tracks[1]), ElementsAre("T01_2.wav:3 48+24@12", "T01_2.wav:4 48+24@12",
                                                        "T01_2.wav:4 72+24@12", "T01_2.wav:2 72+24@12"));
    // The first clip leaves channels 1 and 2 unused and the second 1 and 3. The track for channel
    // 2 therefore holds the first clip only, muted.
    EXPECT_THAT(clipsOf(session.tracks[3]), ElementsAre("T01_2.wav:2 48+24@12 muted"));
    EXPECT_THAT(session.pathOverrides, IsSupersetOf({Pair("T01.wav", "/Day1/T01.wav"),
                                                     Pair("T01_2.wav", "/Day2/T01.wav"), Pair("R&B.wav", "/R&B.wav")}));
}

// A video's item may hold an offset of the sound linked to it, which the clips that play that sound do not take.
TEST_F(Resolve, LinkedAudioWhoseVideoHoldsAnOffsetForItIsNamed) {
    const std::string recorder = "0a1b2c3d-0000-4000-8000-123456789abc";
    // No offset, an offset of zero, and one in either direction. The clips expected below are the
    // same for all four, since the offset is reported and not applied.
    for (const std::optional<int64_t> offset : {std::optional<int64_t>(), std::optional<int64_t>(0),
                                                std::optional<int64_t>(-960), std::optional<int64_t>(4800)}) {
        SCOPED_TRACE(offset.value_or(-1));
        const LogCapture captured;
        const ZelSession session = convert(archive(
            timeline() + audioItem(recorder, "/Day2/T01.wav", 2) + videoItem("cam", "/A.mov", 2, recorder, offset),
            {audioTrack("Edit", "", clip({"cam", 86400, 24, 12, "/A.mov", {1, 2}}))}));
        EXPECT_THAT(clipsOf(session.tracks.at(0)), ElementsAre("T01.wav:1 0+24@12", "T01.wav:2 0+24@12"));
        // An offset of zero changes nothing, so it must pass as silently as a missing one.
        if (offset.value_or(0) == 0) {
            EXPECT_THAT(captured.text(), Not(HasSubstr("sample offset")));
        } else {
            EXPECT_THAT(captured.text(), HasSubstr(fmt::format("clip 'cam' on track 'A1' plays the sound linked to "
                                                               "its video, whose item holds a sample offset of {} for "
                                                               "it, which is not applied",
                                                               *offset)));
        }
    }
}

TEST_F(Resolve, ANestedSequenceSoundsOnlyWhereItsClipShowsIt) {
    // The sequence holds two clips end to end, over its frames 0 to 48 and 48 to 96. The first has
    // a gain and a fade-in, so the test can tell which of them reach the timeline.
    const std::string inner =
        clip({"a", 86400, 48, 0, "/a.wav", {1}, effects(-3, 4)}) + clip({"a", 86448, 48, 100, "/a.wav", {1}});
    // The 5000 spaces make the document of the nested sequence larger than the timeline's. The
    // timeline must still be recognised by its item in the pool, or `Nest` would be read in its
    // place.
    const ZelSession session = convert(archive(
        timeline() + audioItem("a", "/a.wav", 1) +
            sequenceItem("Sm2MpCompoundClip", "Nest", element("MediaExtents", doubles({3600, 4}))),
        {audioTrack("Nest", "", inner + std::string(5000, ' ')),
         audioTrack("Edit", "", clip({"Nest", 86410, 60}) + clip({"Nest", 86500, 10, 30, "", {}, effects(-6, 2)}))}));
    EXPECT_THAT(trackNames(session), ElementsAre("A1", "Nest A1", "Nest A1 2"));
    // The first showing starts at frame 10 and takes 60 frames from the start of the sequence: the
    // whole first clip, then 12 frames of the second, which starts 100 frames into its file.
    EXPECT_THAT(clipsOf(session.tracks[1]), ElementsAre("a.wav:1 10+48@0", "a.wav:1 58+12@100"));
    // The second showing starts 30 frames into the sequence and lasts 10, so only the first clip
    // lies under it, read from frame 30 of its file. It gets a track of its own.
    EXPECT_THAT(clipsOf(session.tracks[2]), ElementsAre("a.wav:1 100+10@30"));
    // Gains add up, -3 dB inside and -6 dB outside. The inner fade-in of 4 frames ended before
    // frame 30, so only the outer one of 2 frames is left.
    EXPECT_EQ(session.tracks[2].clips[0].gainDB, -9);
    EXPECT_EQ(session.tracks[2].clips[0].fades.at(0).duration, 2 * frame);
}

// The archive's largest timeline is read; the report names it beside the others, and a timeline whose document is
// missing, whose clips no other document stands in for: least of all a compound clip's, as if it were the edit.
TEST_F(Resolve, TheReportSaysWhichTimelineIsReadAndWhichAreNot) {
    const std::string pool =
        audioItem("a", "/a.wav", 1) + audioItem("b", "/b.wav", 1) + sequenceItem("Sm2MpTimelineClip", "Big", hourAt24) +
        sequenceItem("Sm2MpTimelineClip", "Small", hourAt24) + sequenceItem("Sm2MpCompoundClip", "Nest");
    const std::string big =
        audioTrack("Big", "", clip({"a", 86400, 48, 0, "/a.wav", {1}}) + clip({"b", 86448, 24, 0, "/b.wav", {1}}));
    const std::string small = audioTrack("Small", "", clip({"b", 86400, 24, 0, "/b.wav", {1}}));
    const std::string nest = audioTrack("Nest", "", clip({"a", 0, 480, 0, "/a.wav", {1}}) + std::string(500, ' '));
    // A timeline may be shown by a clip of another, as a compound clip is. `Small` then sounds as
    // part of `Big`, and the report must not count it as left out.
    const std::string showsSmall = audioTrack("Big", "", clip({"Small", 86400}) + std::string(500, ' '));
    const std::string missing =
        "the timeline '{}' has no document in the archive, so none of its tracks and clips is read";
    // Each case has the sequence documents, a clip expected on the last track, and the lines of
    // the report. Where the clip is null the conversion must fail, because no timeline of the pool
    // has a document.
    const std::tuple<std::vector<std::string>, const char*, std::vector<std::string>> cases[] = {
        {{big, small, nest},
         "a.wav:1 0+48@0",
         {"only the timeline 'Big' is read, and not the archive's 1 other timeline: 'Small'"}},
        {{showsSmall, small}, "b.wav:1 0+24@0", {}},
        {{small, nest}, "b.wav:1 0+24@0", {fmt::format(fmt::runtime(missing), "Big")}},
        {{nest}, nullptr, {fmt::format(fmt::runtime(missing), "Big"), fmt::format(fmt::runtime(missing), "Small")}},
    };
    for (const auto& [documents, firstClip, warnings] : cases) {
        const auto bridged = [&] {
            return DrpToTimeline::bridgeTelling(
                DrpParser::parse(readZipEntries(zip(archive(pool, documents))), "T.drp"), folder / "Media", false);
        };
        if (!firstClip) {
            // The lambda is passed uncalled, so that the matcher runs it and catches what it
            // throws. Two timelines lack their document here, and the message must hold the line
            // about the second.
            EXPECT_THAT(bridged, ThrowsMessage<DrpError>(HasSubstr(warnings.back()))) << warnings.back();
            continue;
        }
        const DrpToTimeline::BridgedTimeline timeline = bridged();
        const auto& tracks = timeline.session.tracks;
        EXPECT_THAT(clipsOf(tracks.back()), Contains(firstClip)) << firstClip;
        EXPECT_THAT(timeline.leftBehind, ElementsAreArray(warnings)) << firstClip;
    }
}

TEST_F(Resolve, TheLiveAngleStaysLiveWhenAnEarlierOneIsDropped) {
    // Makes a cut of 24 frames that shows the angle with the given index. The flags say whether
    // the cut itself is off: with 2, none of its angles is heard.
    const auto cut = [](int start, int angle, int flags) {
        return clip({"MC",
                     start,
                     24,
                     0,
                     "",
                     {},
                     element("MediaTrackIdx", std::to_string(angle)) + element("Flags", std::to_string(flags))});
    };
    // Angle `A` shows an item that the pool lacks and is dropped, so `B` moves from index 1 to 0
    // and the third angle from 2 to 1. The live index has to move with them, or the cuts would
    // unmute the wrong angle.
    const ZelSession session = convert(archive(
        timeline() + audioItem("b", "/b.wav", 1) + audioItem("c", "/c.wav", 1) + multicam("MC") + multicam("Lost"),
        {audioTrack("Edit", "", cut(86400, 1, 0) + cut(86424, 2, 0) + cut(86448, 2, 2) + clip({"Lost"})),
         audioTrack("MC", "A", clip({"unknown"})) + audioTrack("MC", "B", clip({.item = "b", .path = "/b.wav"})) +
             audioTrack("MC", "", clip({.item = "c", .path = "/c.wav"}))}));
    // The angles are numbered after the drop, so the unnamed third track becomes Angle 2.
    EXPECT_THAT(trackNames(session), ElementsAre("A1", "MC A1 B", "MC A2 Angle 2"));
    // The first cut has index 1 live, which is `B`; the second has index 2; the third has index 2
    // too but is off, so both angles are muted in it.
    EXPECT_THAT(clipsOf(session.tracks[1]),
                ElementsAre("b.wav:0 0+24@0", "b.wav:0 24+24@0 muted", "b.wav:0 48+24@0 muted"));
    EXPECT_THAT(clipsOf(session.tracks[2]),
                ElementsAre("c.wav:0 0+24@0 muted", "c.wav:0 24+24@0", "c.wav:0 48+24@0 muted"));
    EXPECT_THAT(log.text(), AllOf(HasSubstr("angle 'A' source unknown has no MediaPool channelCount"),
                                  HasSubstr("multicam 'Lost'")));
}

// A cut plays what its angle holds at the cut's place in the multicam: the clip that lies there, from where it does.
TEST_F(Resolve, EachMulticamCutPlaysTheClipOfItsAngleThatLiesUnderIt) {
    const auto cut = [](int start, int angle, int in) {
        return clip({"MC", start, 24, in, "", {}, element("MediaTrackIdx", std::to_string(angle))});
    };
    // The multicam starts at ten o'clock; a camera stopped and started again, the recorder started two seconds in.
    const int ten = 864000;
    const ZelSession session = convert(archive(
        timeline() + audioItem("a1", "/A001.wav", 1) + audioItem("a2", "/A002.wav", 1) +
            audioItem("b", "/B001.wav", 1) +
            sequenceItem("Sm2MpMulticamClip", "MC", element("MediaExtents", doubles({36000, 20}))),
        {audioTrack("MC", "A",
                    clip({"a1", ten, 240, 0, "/A001.wav", {1}}) + clip({"a2", ten + 240, 240, 0, "/A002.wav", {1}}),
                    1) +
             audioTrack("MC", "B", clip({"b", ten + 48, 432, 0, "/B001.wav", {1}}), 1),
         audioTrack("Edit", "",
                    cut(86400, 0, 0) + cut(86424, 1, 100) + cut(86448, 0, 300) + cut(86472, 0, 230) + cut(86496, 1, 10),
                    1)}));
    EXPECT_THAT(trackNames(session), ElementsAre("A1", "MC A1 A", "MC A2 B"));
    // The cut at 230 crosses the change of files at 240: ten frames of the first file, then
    // fourteen from the start of the second. The cut at 300 lies wholly in the second, 60 frames
    // in.
    EXPECT_THAT(clipsOf(session.tracks[1]),
                ElementsAre("A001.wav:1 0+24@0", "A001.wav:1 24+24@100 muted", "A002.wav:1 48+24@60",
                            "A001.wav:1 72+10@230", "A002.wav:1 82+14@0", "A001.wav:1 96+24@10 muted"));
    // The recorder starts at frame 48 of the multicam, so an in point of 100 is frame 52 of its
    // file, 300 is 252 and 230 is 182. The cuts at 0 and 10 end before it starts, so they give no
    // clip here.
    EXPECT_THAT(clipsOf(session.tracks[2]),
                ElementsAre("B001.wav:1 24+24@52", "B001.wav:1 48+24@252 muted", "B001.wav:1 72+24@182 muted"));
    // The recorder had not started yet.
    EXPECT_THAT(
        log.text(),
        HasSubstr("multicam 'MC' cut at 86496 finds no clip of its live angle 'B' under it — it plays nothing"));
}

TEST_F(Resolve, AMulticamAngleThatACameraRecordedPlaysTheCamerasSound) {
    const std::string video = folder / "Cam/A001.mov";
    // The two channels hold the constant values 7 and 8, which tell both that the sound came from
    // this video and that the channels kept their order.
    const std::string sound = writeWav(folder / "Cam/A001.wav", {.channelValues = {7, 8}, .bitDepth = 16});
    ASSERT_TRUE(writeVideo(video, sound));
    const ArchiveEntries entries =
        archive(timeline() + videoItem("cam", video, 2) + multicam("MC"),
                {audioTrack("Edit", "", clip({"MC", 86400, 24, 0, "", {}, element("MediaTrackIdx", "0")})),
                 audioTrack("MC", "Wide", clip({.item = "cam", .path = video, .channels = {1, 2}}))});
    const ZelSession session = convert(entries);
    EXPECT_THAT(trackNames(session), ElementsAre("A1", "MC A1 Wide"));
    EXPECT_THAT(clipsOf(session.tracks[1]), ElementsAre("A001_camera.wav:1 0+24@0", "A001_camera.wav:2 0+24@0"));
    EXPECT_THAT(readChannelValues(session.pathOverrides.at("A001_camera.wav")), ElementsAre(7, 8));

    // Runs again use the sound that the first extracted, as long as the video is as it was.
    const auto inode = fileIdentity(folder / "Media/A001_camera.wav");
    for (int run = 0; run < 3; ++run) {
        EXPECT_THAT(clipsOf(convert(entries).tracks[1]),
                    ElementsAre("A001_camera.wav:1 0+24@0", "A001_camera.wav:2 0+24@0"));
    }
    EXPECT_THAT(listDirectory(folder / "Media"), ElementsAre("A001_camera.wav"));
    EXPECT_EQ(fileIdentity(folder / "Media/A001_camera.wav"), inode);
    EXPECT_THAT(log.text(), Not(HasSubstr("is another file's name")));
    // A video changed since is extracted again, beside the older sound that another session may play.
    ASSERT_TRUE(runProcess({"touch", "-d", "2001-01-01", video}).succeeded());
    EXPECT_THAT(clipsOf(convert(entries).tracks[1]),
                ElementsAre("A001_camera_2.wav:1 0+24@0", "A001_camera_2.wav:2 0+24@0"));
}

TEST_F(Resolve, MarkersColoursMetadataAndCrossfadesAreRead) {
    // The bytes 08 64 hold the number 100, and the marker is expected at frame 50, half of it. The
    // name lies three fields deeper, as plain text.
    const std::string marker =
        wireField(2, wireField(1, "0864") +
                         wireField(2, std::string(16, '0') + wireField(1, wireField(3, hexText(asBytes("Hit"))))));
    // The version stands in a comment of the project document. The clip's colour finds its clip by
    // the owner `a@86400`, the id that `clip` builds, while the metadata belongs to the pool item
    // `a`.
    const std::string project =
        "<!--DbAppVer=\"19.1.3\" DbPrjVer=\"12\"-->" +
        element("Sm2SequenceLockableBlob", element("FieldsBlob", compressedBlob(wireField(2, marker)))) +
        element("Sm2TiItemLockableBlob",
                element("BlobOwner", "a@86400") + element("FieldsBlob", std::string(94, '0') + "1c")) +
        element("BtMetadataLockableBlob",
                element("BlobOwner", "a") +
                    element("FieldsBlob", compressedBlob(wireField(2, wireField(2, "0841" + wireField(2, "37"))))));
    // The transition covers frames 44 to 52 around the cut at 48, so the later clip must begin 4
    // frames early. It has 24 frames of its file before its in point to do that with.
    const std::string crossfade = element(
        "Sm2TiTransition", element("Name", "Cross Fade +3 dB") + element("Start", "86444") + element("Duration", "8"));
    const auto entries =
        archive(timeline() + audioItem("a", "/a.wav", 1),
                // The later clip starts a second into its file, which the crossfade fades it in from.
                {audioTrack("Edit", "",
                            clip({"a", 86400, 48, 0, "/a.wav"}) + crossfade + clip({"a", 86448, 48, 24, "/a.wav"}))},
                project);

    const ZelSession session = convert(entries);
    EXPECT_THAT(session.markers, ElementsAre(ZelMarker{.name = "Hit", .position = 50 * frame, .number = 1}));
    EXPECT_EQ(session.tracks.at(0).clips.at(0).color, (RGB{255, 140, 0}));
    EXPECT_EQ(session.tracks[0].clips.at(1).fades.at(0).start, 44 * frame);
    // The metadata and the versions are checked on the parsed project, before it is turned into a
    // session. No ZIP is needed for that, as the parser also takes the entries directly.
    const DrpProject parsed = DrpParser::parse(entries, "");
    const auto& metadata = parsed.tracks.at(0).clips.at(1).metadata;
    ASSERT_TRUE(metadata);
    // The blob holds 41 in hexadecimal, which is 65, as the number of the value, and 37, which is
    // the character 7, as its text.
    EXPECT_EQ(metadata->value65, "7");
    EXPECT_EQ(std::pair(*parsed.session.appVersion, *parsed.session.projectVersion),
              std::pair(std::string("19.1.3"), int64_t{12}));
}

TEST_F(Resolve, MixerAutomationLandsOnTheTimelinesOwnTracks) {
    Bytes state;
    const auto words = [&](std::initializer_list<uint64_t> values) {
        for (const uint64_t value : values) appendLE<uint64_t>(state, value);
    };
    // One second is 14,112,000,000,000 ticks. The time is first rounded to whole tenths and then
    // multiplied as an integer, so 3604.6 gives an exact count; a product of doubles might miss
    // it.
    const auto ticks = [](double seconds) {
        return static_cast<uint64_t>(std::llround(seconds * 10)) * 1'411'200'000'000;
    };
    // A fader record has seven words, with the time in the second, the parameter in the fourth and
    // the bits of the double in the fifth.
    const auto fader = [&](double seconds, uint64_t parameter, double value) {
        words({1, ticks(seconds), 0, parameter, std::bit_cast<uint64_t>(value), 0, 0});
    };
    // A mute record has seven words too, but its time lies half a word off: the low half is the
    // upper part of the third word and the high half the lower part of the fourth.
    const auto mute = [&](double seconds, uint64_t before) {
        words({0, 0, ticks(seconds) << 32, ticks(seconds) >> 32, uint64_t{2} << 32, 0, before << 32});
    };
    words({3 | uint64_t{9} << 32});
    // The last argument is the state before the point, so the lane gets the opposite: 0 means that
    // the track is muted from here on, and 1 that it is heard again.
    mute(3604.6, 0);
    words({3 | uint64_t{10} << 32});
    fader(3603.6, 1, 1);
    // Two values at one time make a step. The lane keeps both by moving the second by a sample,
    // which is why 48001 follows 48000 below.
    fader(3604.6, 1, 1);
    fader(3604.6, 1, 0.5);
    fader(3605.6, 4, 0.25);
    mute(3605.6, 0);
    mute(3606.6, 1);

    // The start of 3603.6 s is an hour of timecode at 120000/1001 frames a second. Automation is
    // timed from midnight, so 3604.6 s lands one second into the session, at sample 48000.
    const std::string settings =
        element("FieldsBlob", property("FLStudioModelBA", 12, std::string(16, '0') + hexText(*zlibWrap(state)))) +
        element("FrameRate", doubles({120000.0 / 1001, 0})) + element("MediaExtents", doubles({3603.6, 10}));
    // Resolve pans a stereo track as a whole, which takes the place of each of its sides.
    const std::tuple<int, Lane<PanPoint>, Lane<PanPoint>> pans[] = {
        {1, {{{96000, -50}}}, std::nullopt},
        {0, {{{96000, -100}}}, {{{96000, 0}}}},
    };
    for (const auto& [subType, pan, panR] : pans) {
        const ZelSession session = convert(
            archive(timeline(settings) + audioItem("a", "/a.wav", 1) + sequenceItem("Sm2MpCompoundClip", "Nest"),
                    {audioTrack("Edit", "", clip({"Nest"})) + audioTrack("Edit", "", "", subType),
                     audioTrack("Nest", "", clip({"a", 0, 48, 0, "/a.wav"}))}));
        EXPECT_EQ(session.frameRate, (ZelFrameRate{120000, 1001}));
        EXPECT_EQ(session.tracks.at(0).extras->mute, (Lane<MutePoint>{{{48000, true}}}));
        EXPECT_EQ(session.tracks.at(1).extras->volume, (Lane<VolumePoint>{{{0, 10}, {48000, 10}, {48001, -45}}}));
        EXPECT_EQ(session.tracks[1].extras->pan, pan) << subType;
        EXPECT_EQ(session.tracks[1].extras->panR, panR) << subType;
        EXPECT_EQ(session.tracks[1].extras->mute, (Lane<MutePoint>{{{96000, true}, {144000, false}}}));
        // The third track comes from the compound clip. The mixer state belongs to the timeline's
        // own tracks, so none of it may land there.
        EXPECT_FALSE(session.tracks.at(2).extras->volume);
    }
}

TEST_F(Resolve, EachCameraGivesItsOwnSound) {
    std::string pool = timeline();
    std::string clips;
    // The two videos have the same file name in different folders, and only the first channel, 1
    // or 2, tells their sound apart.
    for (const int camera : {1, 2}) {
        const std::string id = std::to_string(camera);
        const std::string video = folder / (id + "/C0001.mov");
        const std::string sound =
            writeWav(withoutExtension(video) + ".wav", {.channelValues = {camera, 10, 20, 30}, .bitDepth = 16});
        ASSERT_TRUE(writeVideo(video, sound));
        // The pool counts more channels than the files hold, and still names the second camera's file where it lay
        // before it moved; its clip knows better.
        pool += videoItem(id, camera == 2 ? folder / "Card/C0001.mov" : video, 6);
        clips += clip({id, 86400 + 48 * camera, 2, 0, video, {1, 2}});
    }
    // A WAV file without channels under the name of a video: extraction fails for it, which must
    // be logged without stopping the other two.
    pool += videoItem("silent", writeWav(folder / "silent.mov", {.channelValues = {}, .frames = 0}), 2);
    const ArchiveEntries entries = archive(
        pool,
        {audioTrack("Edit", "", clips + clip({.item = "silent", .path = folder / "silent.mov", .channels = {1}}))});
    const ZelSession session = convert(entries, true);

    EXPECT_THAT(listDirectory(folder / "Media"), ElementsAre("C0001_camera.wav", "C0001_camera_2.wav"));
    // A second run takes what the first extracted for its own, also the sound of the video that has moved, and
    // counts none as made.
    const DrpToTimeline::BridgedTimeline again = DrpToTimeline::bridgeTelling(
        DrpParser::parse(readZipEntries(zip(entries)), "Test.drp"), folder / "Media", true);
    // The same files are found again for the same videos, so the paths agree and the count of made
    // files is zero.
    EXPECT_EQ(again.session.pathOverrides, session.pathOverrides);
    EXPECT_EQ(again.madeFiles, 0);
    EXPECT_THAT(listDirectory(folder / "Media"), ElementsAre("C0001_camera.wav", "C0001_camera_2.wav"));
    // With one of the two gone, the next run makes just that one and keeps the other.
    removeAll(folder / "Media/C0001_camera_2.wav");
    EXPECT_EQ(
        DrpToTimeline::bridgeTelling(DrpParser::parse(readZipEntries(zip(entries)), "Test.drp"), folder / "Media", true)
            .madeFiles,
        1);
    // The first value read is 2, so the last clip plays the second camera's own sound, although
    // the pool names a path where nothing lies.
    EXPECT_THAT(readChannelValues(session.pathOverrides.at(*session.tracks.at(0).clips.back().sourceFile)),
                ElementsAre(2, 10, 20, 30));
    // The pool counts six channels but the files have four, so the last track of unused channels
    // is the fourth. A fifth or sixth would show that the pool's count was believed.
    EXPECT_THAT(clipsOf(session.tracks.back()),
                ElementsAre("C0001_camera.wav:4 48+2@0 muted", "C0001_camera_2.wav:4 96+2@0 muted"));
    EXPECT_THAT(log.text(), HasSubstr("camera extract failed for silent.mov: No audio tracks in silent.mov"));
}

TEST_F(Resolve, AStoppedRunLeavesNoMediaFolderNorTheCameraSoundItExtracted) {
    // The first camera's sound is extracted whole; the extraction of the second waits until the run is stopped.
    std::string pool = timeline();
    std::string clips;
    for (const int camera : {1, 2}) {
        const std::string id = std::to_string(camera);
        const std::string video = folder / (id + "/C0001.mov");
        const std::string sound = writeWav(withoutExtension(video) + ".wav", {.channelValues = {camera, 10}});
        ASSERT_TRUE(writeVideo(video, sound));
        pool += videoItem(id, video, 2);
        clips += clip({id, 86400 + 48 * camera, 2, 0, video, {1, 2}});
    }
    const std::string drp = folder / "Test.drp";
    writeFileAtomically(drp, zip(archive(pool, {audioTrack("Edit", "", clips)})));
    const std::string started = folder / "started";
    const std::string path = environmentVariable("PATH").value_or("");
    const std::string tools = folder / "tools";
    createDirectories(tools);
    // Stands in for ffmpeg. For the second camera it leaves a mark and sleeps; for other commands
    // it restores the usual PATH and runs the real program, since with the changed PATH it would
    // find and start itself again.
    writeFileAtomically(tools + "/ffmpeg",
                        fmt::format("#!/bin/sh\ncase \"$*\" in *2/C0001.mov*) touch '{}'; exec sleep 60;; esac\n"
                                    "PATH='{}' exec ffmpeg \"$@\"\n",
                                    started, path));
    // Without the right to execute, the search through PATH would pass over the script, and the
    // real ffmpeg would finish at once.
    chmod((tools + "/ffmpeg").c_str(), 0755);
    // Set only after the test videos are made, as those need the real program at full speed. The
    // child started below inherits it.
    const ScopedVariable toolsFirst("PATH", tools + ":" + path);

    const std::string output = folder / "out";
    // The child's output is discarded. The descriptor is closed here once the child has started,
    // because only the child needs it from then on.
    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = startQuorvel({"--convert", drp, output + "/project.rpp"}, null);
    close(null);
    // Waits in steps of a millisecond, for about ten seconds at the least before it gives up. The
    // signal may be sent only after the mark appears, or it could reach the program before
    // anything was extracted.
    for (int wait = 0; wait < 10'000 && !fileExists(started); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(fileExists(started));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // The program must end by itself with status 143, which is 128 and the number of SIGTERM. A
    // process that the signal killed outright would fail the first half and would have had no
    // chance to clean up.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    // The output folder did not exist before the run, so it must be gone together with the first
    // camera's finished sound.
    EXPECT_FALSE(fileExists(output));
}

// Camera sound that cannot be written, as on a full disk, is the run's failure: the clips that would play it are not
// written without it.
TEST_F(Resolve, CameraSoundThatCannotBeWrittenIsNamedAsUnwritten) {
    const std::string video = folder / "C0001.mov";
    // One second of two channels at 16 bits is 192000 bytes, far over the limit of 4096 set below,
    // so the extraction is sure to meet it.
    const std::string sound =
        writeWav(folder / "sound.wav", {.channelValues = {1, 2}, .frames = 48000, .bitDepth = 16});
    ASSERT_TRUE(writeVideo(video, sound));
    const ArchiveEntries entries =
        archive(timeline() + videoItem("1", video, 2), {audioTrack("Edit", "", clip({"1", 86400, 2, 0, video, {1}}))});
    const auto bridged = [&] {
        return DrpToTimeline::bridgeTelling(DrpParser::parse(readZipEntries(zip(entries)), "Test.drp"),
                                            folder / "Media", false);
    };

    // Files grow no larger than 4 kB, whatever the rights of the user who runs the test.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. The hard one keeps its value, as a process without special
    // rights could not raise it again afterwards.
    const rlimit small{4096, limit.rlim_max};
    // A write beyond the limit raises SIGXFSZ, which would end the test program. Ignored, it lets
    // the write fail with an error, as on a full disk; programs started from here inherit both the
    // limit and the ignored signal.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DrpToTimeline::BridgedTimeline full = bridged();
    // The limit and the signal are restored before the first check, so that a report of a failure
    // is not cut short by them as well.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_THAT(full.unwrittenMedia, ElementsAre(HasSubstr("C0001_camera.wav")));
    EXPECT_THAT(full.leftBehind, Contains(HasSubstr("camera extract failed for C0001.mov")));
    // A part of the sound that did get written must not stay behind, where a later run could take
    // it for the whole.
    EXPECT_THAT(listDirectory(folder / "Media"), IsEmpty());

    // With room, the same archive writes its sound; sound that is not there to be read leaves nothing unwritten.
    EXPECT_THAT(bridged().unwrittenMedia, IsEmpty());
    removeAll(folder / "Media");
    // A video that cannot be found is another failure than a disk that is full. It leaves the list
    // of unwritten media empty, so the run does not fail for it.
    removeAll(video);
    EXPECT_THAT(bridged().unwrittenMedia, IsEmpty());
}

// A camera that records each microphone on an audio stream of its own gives the channels of all of them, in their
// order; streams that differ in their channels or rate leave the first alone, as a camera with one stream gives it.
TEST_F(Resolve, ACamerasSoundHoldsTheChannelsOfEveryStream) {
    const std::string boom = writeWav(folder / "boom.wav", {.channelValues = {7}, .bitDepth = 16});
    const std::string lavalier = writeWav(folder / "lavalier.wav", {.channelValues = {8}, .bitDepth = 16});
    const std::string stereo = writeWav(folder / "stereo.wav", {.channelValues = {5, 6}, .bitDepth = 16});
    // Each constant names its source, so the expected list shows the order of the streams. In the
    // last case the streams have one and two channels, and only the first is kept.
    const std::pair<std::vector<std::string>, std::vector<int32_t>> cases[] = {
        {{boom, lavalier}, {7, 8}},
        {{boom, lavalier, boom}, {7, 8, 7}},
        {{stereo, stereo}, {5, 6, 5, 6}},
        {{boom, stereo}, {7}},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        const auto& [sounds, played] = cases[index];
        const std::string video = folder / fmt::format("Cam{}/C0001.mov", index);
        // The colour picture is input 0, so the sounds are inputs 1 and up; the maps below count
        // the same way.
        std::vector<std::string> command{"ffmpeg", "-f", "lavfi", "-i", "color=s=16x16:d=0.1"};
        for (const std::string& sound : sounds) appendAll(command, {"-i", sound});
        // Without explicit maps ffmpeg would choose a single audio stream, and the video would not
        // have the several streams that this test is about.
        appendAll(command, {"-map", "0:v"});
        for (size_t stream = 1; stream <= sounds.size(); ++stream)
            appendAll(command, {"-map", fmt::format("{}:a", stream)});
        appendAll(command, {"-c:a", "copy", video});
        // The WAV files lie outside the video's folder, and ffmpeg does not create the folder of
        // its output.
        createDirectories(parentPath(video));
        ASSERT_TRUE(runProcess(command).succeeded()) << index;
        const ArchiveEntries entries =
            archive(timeline() + videoItem("cam", video, std::ssize(played)),
                    {audioTrack("Edit", "", clip({.item = "cam", .path = video, .channels = {2}}), 1)});
        // The clip is copied and not bound by reference, because the session it belongs to is a
        // temporary that ends with this line.
        const ZelNestedClip first = convert(entries).tracks.at(0).clips.at(0);
        // The cases share one `Media` folder and one video name, so later sounds get numbered
        // names. The file is therefore found through the clip and not by a fixed name.
        EXPECT_EQ(readChannelValues(folder / ("Media/" + *first.sourceFile)), played) << index;
        // Channel 2 of the clip is index 1 in the session, also in the case whose sound has one
        // channel only.
        EXPECT_EQ(first.chanSourceStart, 1) << index;
        // A run again keeps what the first extracted.
        EXPECT_EQ(convert(entries).tracks.at(0).clips.at(0).sourceFile, first.sourceFile) << index;
    }
}

TEST_F(Resolve, ADamagedArchiveIsAnErrorAndNoEntryReachesTheDisk) {
    const ArchiveEntries entries{{"SeqContainer/x.xml", toBytes("a text, a text, a text")}};
    // A streamed archive is whole, though its local headers lack the sizes: the directory has
    // them, and the entries must come back unchanged.
    EXPECT_EQ(readZipEntries(zip(entries, true)), entries);

    const Bytes sound = zip(entries);
    // Cuts the archive after each of its bytes, from nothing at all to one byte short. The end of
    // the directory lies last, so no shorter part is a whole archive.
    for (size_t length = 0; length < sound.size(); ++length)
        EXPECT_THROW(readZipEntries(ByteView(sound).first(length)), DrpError);
    // The offsets lie in the header of the first entry: 8 is the compression method, 18 the packed
    // size and 22 the unpacked size. The directory keeps the true values, so each case also makes
    // the two disagree.
    const std::pair<size_t, uint32_t> lies[] = {{8, 12}, {18, 3}, {18, UINT32_MAX}, {22, 5}, {22, UINT32_MAX}};
    for (const auto& [offset, value] : lies) {
        Bytes lying = sound;
        writeLE<uint32_t>(lying, offset, value);
        EXPECT_THROW(readZipEntries(lying), DrpError) << offset;
    }
    // A frame rate of zero would leave no length for a frame, so the conversion is refused.
    EXPECT_THROW(convert(archive(timeline(element("FrameRate", doubles({0, 0}))), {})), DrpError);
}

TEST(ResolveText, AnElementsFieldsReadInOnePassAreThoseThatASearchForEachFinds) {
    // The first Name lies in a nested element, the first In closes itself, a Blob is longer than the tags stand apart
    // and holds a tag that does not close it, the Duration never closes, a Type has attributes, and a tag that begins
    // like another is not it.
    const std::string body =
        " DbId=\"x\"><Inner><Name>A &amp; B</Name></Inner><Name>C</Name><In/><In>5</In>"
        "<Blob>00000000000000000000000000000000000000</Blobs></ Blob></Blob>"
        "<Start>7<Typed>1</Typed><Type kind=\"a\">2</Type><Type>3</Type></Start><Duration>";
    const std::vector<std::string_view> tags{"Name", "In", "Blob", "Start", "Type", "Typed", "Duration", "Absent"};
    const ElementFields fields(body, {"Name", "In", "Blob", "Start", "Type", "Typed", "Duration", "Absent"});
    for (const std::string_view tag : tags) {
        // The search for one tag at a time is the measure. `ElementFields` reads the same body
        // once for the whole list, and must agree also where a tag is missing or never closes.
        EXPECT_EQ(fields.text(tag), elementText(body, tag)) << tag;
        EXPECT_EQ(fields.name(tag), elementName(body, tag)) << tag;
    }
    // Fixed values guard against both readers being wrong in the same way: the nested `Name`
    // counts because it comes first, the empty `In` is passed over for the one with a text, and a
    // `Type` with attributes does not count.
    EXPECT_EQ(fields.name("Name"), "A & B");
    EXPECT_EQ(fields.integer("In"), 5);
    EXPECT_EQ(fields.integer("Type"), 3);

    // A time in frames may have a fraction, the bytes of a double; a text of any other form counts its whole frames,
    // and whole frames that do not read are no time.
    const std::pair<std::string, double> times[] = {{"10", 10},
                                                    {"10|000000000000e03f", 10.5},
                                                    {"10||000000000000e03f|", 10.5},
                                                    {"|000000000000e03f", 0},
                                                    {"10|000000000000e03f|1", 10},
                                                    {"10|e03f", 10},
                                                    {"", 0},
                                                    {"nan", std::nan("")},
                                                    {"1e400", std::nan("")}};
    for (const auto& [time, frames] : times) {
        const std::string element = "<Start>" + time + "</Start>";
        // NaN equals nothing, not even itself, so an ordinary comparison would fail for the times
        // that do not read.
        EXPECT_THAT(ElementFields(element, {"Start"}).frames("Start"), NanSensitiveDoubleEq(frames)) << time;
        EXPECT_THAT(elementFrames(element, "Start"), NanSensitiveDoubleEq(frames)) << time;
    }
}

TEST(ResolveText, ATextReadInPiecesGivesWhatTheWholeTextGives) {
    // Tracks within a track, a tag that only begins like the one sought, one that is not an element's, a body that
    // closes at once, and a last track that never closes.
    const std::string text =
        "<Sm2TiTrack DbId=\"a\"><Sm2TiTrack>in</Sm2TiTrack><Sequence>S1</Sequence></Sm2TiTrack>"
        "Sm2TiTrack <Sm2TiTracks>x</Sm2TiTracks><Sm2TiTrack></Sm2TiTrack></ Sm2TiTrack>"
        "<Sm2TiTrack DbId=\"b\"><Name>b</Name></Sm2TiTrack><Sm2TiTrack DbId=\"c\"><Name>c";
    const auto bodies = [](const std::vector<std::string_view>& views) {
        return std::vector<std::string>(views.begin(), views.end());
    };
    // Pieces of one byte break a tag at each place where it can break, and the largest size gives
    // the whole text at once.
    for (size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
        ElementStream stream("Sm2TiTrack");
        ElementTextStream reference("Sequence");
        // The bodies are read only once all pieces are in, each kept by the text it was given with.
        std::vector<std::shared_ptr<const std::vector<char>>> kept;
        std::vector<std::string_view> views;
        for (size_t at = 0; at < text.size(); at += pieceSize) {
            const std::string_view piece = std::string_view(text).substr(at, pieceSize);
            // A call may return no body or several: a long piece can close more than one element,
            // and a short one usually closes none.
            appendAll(views, stream.add(piece));
            kept.push_back(stream.heldText());
            reference.add(piece);
        }
        const std::vector<std::string> found = bodies(views);
        EXPECT_EQ(found, bodies(elementBodies(text, "Sm2TiTrack"))) << pieceSize;
        EXPECT_EQ(reference.text(), elementText(text, "Sequence")) << pieceSize;
    }

    // A document's first and last bytes tell what the whole tells of whether it is cut short, or nothing; whole, they
    // tell it unless white space alone follows the root's opening tag.
    const std::pair<std::string, bool> documents[] = {{"<?xml?>\n<Root a=\"1\">body</Root>\n", true},
                                                      {"<?xml?><Root>body</Ro", true},
                                                      {"<!-- note --><Root>body</Root></Other>", true},
                                                      {"text <Root></Root>", true},
                                                      {"<Root/>\n", false},
                                                      {"<Root>" + std::string(64, ' '), false}};
    for (const auto& [document, isTold] : documents) {
        // From length 1 up to the whole, the document is known only by its first and last bytes.
        // The two parts overlap once the length passes half, and must still give the same answer
        // or none.
        for (size_t length = 1; length <= document.size(); ++length) {
            const auto told = unclosedElement(std::string_view(document).substr(0, length),
                                              std::string_view(document).substr(document.size() - length));
            if (told) {
                EXPECT_EQ(*told, unclosedElement(document)) << document << " " << length;
            }
        }
        EXPECT_EQ(unclosedElement(document, document).has_value(), isTold) << document;
    }
}

TEST_F(Resolve, ATimelineTooLargeToHoldIsReadAsItIsUnpackedAsWhenHeldWhole) {
    // Over 16 MiB of tracks, whole; cut short; and with a clip of a compound clip that shows the timeline itself,
    // which needs its text held after all.
    std::string clips;
    // The in points and paths repeat after 5 and 7 clips, so neighbours differ and a clip read
    // twice or left out would show when the two results are compared.
    for (int i = 0; i < 400; ++i)
        clips += clip({"day1", 86400 + 24 * i, 24, i % 5, fmt::format("/Day1/Take {}.wav", i % 7), {1, 2}});
    std::string tracks;
    for (int i = 0; i < 200; ++i) tracks += audioTrack("Edit", fmt::format("T{}", i), clips, i % 2);
    // Built by hand, since `sequenceItem` gives item and sequence one id. Here the compound clip
    // `Nest` holds the timeline's own sequence `Edit`, so showing it asks for the timeline's text
    // again.
    const std::string pool = timeline() + audioItem("day1", "/Day1/T01.wav", 2) +
                             record("Sm2MpCompoundClip", "Nest",
                                    element("Name", "Nest") + element("Sequence", record("Sm2Sequence", "Edit", "")));
    // The second document belongs to no item of the pool. It is cut at the start of a clip, so it
    // holds whole clips only and adds no damage of its own.
    const ArchiveEntries whole =
        archive(pool, {tracks, audioTrack("Other", "", clips.substr(0, clips.find("<Sm2TiAudioClip", 2000)))});
    // Checks that the document really is above 16 MiB. If the clips ever became shorter, the test
    // would otherwise pass without reaching the case it is for.
    ASSERT_GT(whole.at("SeqContainer/2.xml").size(), size_t{16} << 20);
    ArchiveEntries cut = whole;
    // The end of the document goes, and with it the end of the last track, so 199 of the 200
    // tracks are still whole.
    cut.at("SeqContainer/2.xml").resize(cut.at("SeqContainer/2.xml").size() - 5000);
    const ArchiveEntries showingItself =
        archive(pool, {tracks + audioTrack("Edit", "N", clip({"Nest", 86400, 24, 0, ""}))});
    // An element that does not close, half way through: a clip's, and a track's.
    const auto withoutClosing = [&](std::string_view tag) {
        // The search starts in the middle of the text, so the damage lies deep inside and both
        // ends of the document look whole.
        std::string open = tracks;
        open.erase(open.find(tag, open.size() / 2), tag.size());
        return archive(pool, {open});
    };
    const ArchiveEntries openClip = withoutClosing("</Sm2TiAudioClip>");
    const ArchiveEntries openTrack = withoutClosing("</Sm2TiTrack>");
    // A clip's opening tag, and so the clip, lost half way through: only the nesting of the whole document tells.
    std::string withoutOpening = tracks;
    const size_t opening = withoutOpening.find("<Sm2TiAudioClip ", withoutOpening.size() / 2);
    // Removes the tag with its attributes, up to and including the bracket. The clip's fields then
    // lie loose in the track, and its closing tag has no partner.
    withoutOpening.erase(opening, withoutOpening.find('>', opening) + 1 - opening);
    const ArchiveEntries closedClip = archive(pool, {withoutOpening});

    // The number is the fewest tracks that must survive. An open clip costs only clips of its own
    // track, so all 200 remain; an open track in the middle hides those after it, which leaves
    // about half.
    const std::pair<const ArchiveEntries*, size_t> cases[] = {
        {&whole, 199}, {&cut, 199}, {&showingItself, 199}, {&openClip, 200}, {&openTrack, 100}, {&closedClip, 200}};
    for (const auto& [entries, leastTracks] : cases) {
        const std::string path = folder / "Large.drp";
        writeFileAtomically(path, zip(*entries));
        // Given a path, the parser may unpack and read in pieces; given entries, it has the whole
        // text. Both readings must agree in their warnings and in the finished session.
        DrpProject streamed = DrpParser::parse(path);
        DrpProject held = DrpParser::parse(readZipFile(path), path);
        EXPECT_EQ(streamed.warnings, held.warnings);
        EXPECT_GE(streamed.tracks.size(), leastTracks);
        // Counts the warnings that hold the words, either among the lines about damage inside a
        // document or among the others. Empty words match any line, so they count a whole group.
        const auto counted = [&](std::string_view words, bool damagedInside) {
            return std::ranges::count_if(streamed.warnings, [&](const std::string& line) {
                return line.find(words) != std::string::npos &&
                       (line.find("damaged inside") != std::string::npos) == damagedInside;
            });
        };
        // A count compared with a truth value: exactly one line where it is expected, and none
        // elsewhere.
        EXPECT_EQ(counted("does not close", false), entries == &openClip || entries == &openTrack || entries == &cut);
        EXPECT_EQ(counted("", true), entries == &openClip || entries == &openTrack || entries == &closedClip);
        // Both projects are moved in, as they hold 80,000 clips each and are not used again.
        EXPECT_EQ(DrpToTimeline::bridge(std::move(streamed), folder / "Media", false),
                  DrpToTimeline::bridge(std::move(held), folder / "Media", false));
    }

    // Damage found once the last piece has been unpacked still refuses the whole, though the pieces were read.
    Bytes damaged = zip(whole);
    const std::string_view name = "SeqContainer/2.xml";
    // The name of an entry stands twice in a ZIP, first in its local header and then in the
    // directory at the end.
    const size_t local = asText(damaged).find(name);
    const size_t central = asText(damaged).find(name, local + 1);
    ASSERT_NE(central, std::string_view::npos);
    // The name begins 30 bytes into the local header and the checksum 14, which is 16 bytes before
    // it. In the directory they lie at 46 and 16, so the distance is 30.
    writeLE<uint32_t>(damaged, local - 16, 0x12345678);
    // Changed alike in both places, the checksum contradicts nothing until the data has been
    // unpacked and summed.
    writeLE<uint32_t>(damaged, central - 30, 0x12345678);
    writeFileAtomically(folder / "Damaged.drp", damaged);
    try {
        DrpParser::parse(folder / "Damaged.drp");
        // Reached only if the parser did not throw. Any other exception leaves the test as a
        // failure too.
        ADD_FAILURE() << "a damaged timeline was read";
    } catch (const DrpError& error) {
        EXPECT_THAT(error.what(), HasSubstr("SeqContainer/2.xml does not match its CRC-32"));
    }
}

TEST_F(Resolve, GainKeyframesOfEitherLayoutCountFromTheSourcesStart) {
    // Wraps the slots in the same effect that `effects` writes for a gain, type 5f, but in field
    // 10, where keyframes lie, and not in field 3, where a single value does.
    const auto keyframes = [](const std::string& slots) {
        const std::string record = wireField(9, "085f" + wireField(10, "00000000" + slots));
        return element("EffectFiltersBA", storedBlob(wireField(1, record)));
    };
    // A slot has 16 bytes: the frame in 4, the layout in 4 and the gain as a double in 8.
    const auto frameAndGain = [](uint32_t frameNumber, std::string_view layout, double gainDb) {
        Bytes slot;
        appendLE<uint32_t>(slot, frameNumber);
        append(slot, *bytesFromHex(layout));
        appendLE<double>(slot, gainDb);
        return hexText(slot);
    };
    // The slots are out of order, and the third has a layout of zeros. The result is expected in
    // order of time and without that third one.
    const std::string shortSlots =
        frameAndGain(34, "00000c00", 0) + frameAndGain(10, "00000c00", -6) + frameAndGain(1, "00000000", 0);
    // Between the long slots lies a byte that belongs to none, and the reading finds its way back.
    const std::string longSlots = frameAndGain(30, "00000d02", -3) + std::string(16, '0') + "ff" +
                                  frameAndGain(40, "00000f02", -1) + std::string(16, '0');
    const ZelSession session =
        convert(archive(timeline() + audioItem("a", "/a.wav", 1),
                        {audioTrack("Edit", "",
                                    clip({"a", 86400, 48, 10, "/a.wav", {1}, keyframes(shortSlots)}) +
                                        clip({"a", 86448, 48, 30, "/a.wav", {1}, keyframes(longSlots)}),
                                    1)}));
    const auto breakpoints = [&](size_t clip) {
        return mapped(*session.tracks.at(0).clips.at(clip).gainBreakpoints,
                      [](const VolumePoint& point) { return std::pair(point.pos / frame, point.dB); });
    };
    // The clip starts 10 frames into its file, and its keyframe at 10 stays at 10. Were keyframes
    // counted from the clip's start, it would be found at 20.
    EXPECT_THAT(breakpoints(0), ElementsAre(Pair(10, -6), Pair(34, 0)));
    EXPECT_THAT(breakpoints(1), ElementsAre(Pair(30, -3), Pair(40, -1)));
}

// A damaged project's gain beyond any session's is brought inside, so that no item plays infinitely loud.
TEST_F(Resolve, AGainNoSessionHoldsIsBroughtInsideAndNamed) {
    const ZelSession session =
        convert(archive(timeline() + audioItem("a", "/a.wav", 1),
                        {audioTrack("Edit", "",
                                    clip({"loud", 86400, 48, 0, "/a.wav", {1}, effects(1e300, 0)}) +
                                        clip({"quiet", 86448, 48, 0, "/a.wav", {1}, effects(-6, 0)}),
                                    1)}));
    const std::vector<ZelNestedClip>& clips = session.tracks.at(0).clips;
    ASSERT_EQ(clips.size(), 2U);
    // The highest gain of a session is 36 dB, as the log line says. The clip beside it keeps its
    // -6 dB, so only a value out of range is touched.
    EXPECT_EQ(clips[0].gainDB, valueRanges::gain.highest);
    EXPECT_EQ(clips[1].gainDB, -6);
    EXPECT_THAT(log.text(), HasSubstr("clip 'loud' on track 'A1' has a gain of 1e+300 dB, which no session can "
                                      "hold — it is taken as 36 dB"));
}

TEST_F(Resolve, TheTimelinesRateAndUnnamedVideoTracksTakeResolvesOwnNames) {
    // Rates written with few decimals are matched to the exact fraction, 23.98 to 24000/1001 and
    // 119.88 to 120000/1001, and 120 stays apart from its neighbour. No session has 29.9, so 24 is
    // taken.
    const std::pair<double, ZelFrameRate> rates[] = {{100, {100, 1}}, {119.88, {120000, 1001}},
                                                     {120, {120, 1}}, {23.98, {24000, 1001}},
                                                     {29.9, {24, 1}}, {120000.0 / 1001, {120000, 1001}}};
    const std::string videoTrack = record("Sm2TiTrack", "v", element("Type", "0") + element("Items", ""));
    const std::string namedVideoTrack =
        record("Sm2TiTrack", "w", element("Type", "0") + element("Items", "") + element("UserDefinedName", "Titles"));
    for (const auto& [framesPerSecond, rate] : rates) {
        const ZelSession session =
            convert(archive(timeline(element("FrameRate", doubles({framesPerSecond, 0}))),
                            {videoTrack + namedVideoTrack + videoTrack + audioTrack("Edit", "", "")}));
        EXPECT_EQ(session.frameRate, rate) << framesPerSecond;
        // A track with a name still uses up a number, so the unnamed one after `Titles` is V3 and
        // not V2.
        EXPECT_THAT(trackNames(session), ElementsAre("V1", "Titles", "V3", "A1"));
    }
    // A track without an identifier is not read but keeps its number, and one of another type counts apart.
    const std::string unnamedTrack = "<Sm2TiTrack><Type>1</Type></Sm2TiTrack>";
    const std::string otherTrack = record("Sm2TiTrack", "o", element("Type", "2") + element("Items", ""));
    const ZelSession session = convert(
        archive(timeline(""), {unnamedTrack + otherTrack + videoTrack + audioTrack("Edit", "", "") + otherTrack}));
    // The names belong to the four tracks that have an identifier, in the order of the document.
    // The first track is left out but has used up V1, and types 1 and 2 share the count from A1 to
    // A3.
    EXPECT_THAT(trackNames(session), ElementsAre("A1", "V2", "A2", "A3"));
}

// A timeline starts at the frame of its start timecode, wherever that frame lies in seconds at its rate; the session
// starts at the same timecode, as a Pro Tools session of that rate and start gives it on its way to REAPER.
TEST_F(Resolve, ATimelineOfAnyRateStartsAtTheTimecodeOfItsFirstFrame) {
    // The clip is placed on the first frame of the timecode hour: 25 frames a second make 90000 of
    // them. At 24000/1001 the 86400 frames last 3603.6 s, so seconds and timecode part there.
    const struct {
        double framesPerSecond;
        int hourFrames;
        double startSeconds;
    } cases[] = {
        {24, 86400, 3600},
        {25, 90000, 3600},
        {24000.0 / 1001, 86400, 3603.6},
        {30000.0 / 1001, 108000, 3603.6},
        {60000.0 / 1001, 216000, 3603.6},
        {120000.0 / 1001, 432000, 3603.6},
        {23.976, 86400, 86400 / 23.976},
        // A rate that no session has is written at 24 frames, and its start is kept in seconds.
        {29.9, 107640, 3600},
    };
    for (const auto& [framesPerSecond, hourFrames, startSeconds] : cases) {
        const std::string settings =
            element("FrameRate", doubles({framesPerSecond, 0})) + element("MediaExtents", doubles({startSeconds, 60}));
        const ZelSession session =
            convert(archive(timeline(settings) + audioItem("a", "/a.wav", 1),
                            {audioTrack("Edit", "", clip({"a", hourFrames, 48, 0, "/a.wav", {1}}))}));
        ASSERT_TRUE(session.startTcSeconds) << framesPerSecond;
        // The start is compared as timecode, which is one hour for each rate, even where the
        // archive gives 3603.6 s.
        EXPECT_NEAR(*session.startTcSeconds, 3600, 1e-9) << framesPerSecond;
        // The clip lies on the first frame, so its place must come out as exactly zero. A start
        // converted with a slightly wrong rate would leave some samples over.
        EXPECT_EQ(session.tracks.at(0).clips.at(0).start, 0) << framesPerSecond;
    }
}

TEST_F(Resolve, TheCommandLineConvertsAnArchiveAndRefusesADamagedOne) {
    // Points the program at a settings folder inside the test's own, so neither the user's
    // settings nor those of another test can change the result.
    const ScopedVariable settings("XDG_CONFIG_HOME", folder / "settings");
    const std::string recorder = "0a1b2c3d-0000-4000-8000-123456789abc";
    const std::string sound = writeWav(folder / "Day2/T01.wav", {.channelValues = {1, 2, 3, 4}, .frames = 48000});
    // The first track plays channel 2 and the second 3 and 4 of the four-channel recorder, so with
    // all channels expanded only the first is left over.
    const Bytes cut = zip(archive(timeline() + audioItem(recorder, sound, 4) + videoItem("cam", "/A.mov", 2, recorder),
                                  {audioTrack("Edit", "", clip({"cam", 86448, 24, 12, "/A.mov", {2}}), 1) +
                                   audioTrack("Edit", "", clip({"cam", 86448, 24, 12, "/A.mov", {3, 4}}))}));
    writeFileAtomically(folder / "Cut.drp", cut);

    ProcessResult run = runQuorvel({"--convert", folder / "Cut.drp", folder / "Cut.rpp", "--expandAllChannels"});
    EXPECT_THAT(run.output, HasSubstr("OK: Cut.rpp"));
    const std::string project = readTextFile(folder / "Cut.rpp");
    // The stereo clip plays the file's third and fourth channels as a pair.
    EXPECT_THAT(project, AllOf(HasSubstr("NAME \"A.mov ch1 (unused)\""), Not(HasSubstr("ch2 (unused)")),
                               Not(HasSubstr("ch3 (unused)")), HasSubstr("CHANMODE 69")));

    // A short archive, one whose entry claims more than it holds, and one that only ever stays in memory.
    Bytes lying = cut;
    // Offset 22 is the unpacked size in the first entry's header, here raised to 1 GiB. The
    // directory still has the true size.
    writeLE<uint32_t>(lying, 22, 1 << 30);
    const std::pair<const char*, Bytes> damaged[] = {{"truncated", Bytes(cut.begin(), cut.end() - 30)},
                                                     {"lying", lying}};
    for (const auto& [name, content] : damaged) {
        writeFileAtomically(folder / "Damaged.drp", content);
        // Writes to the path of the good project on purpose: a refused archive must leave the file
        // that is already there as it was.
        run = runQuorvel({"--convert", folder / "Damaged.drp", folder / "Cut.rpp"});
        EXPECT_THAT(run.output, HasSubstr("ERROR: ")) << name;
        EXPECT_EQ(readTextFile(folder / "Cut.rpp"), project) << name;
    }
    // An entry that climbs out of the archive is named after this test's own folder, so no other file can answer.
    const std::string escaping = lastPathComponent(folder.path()) + "-escaped";
    writeFileAtomically(folder / "Escape.drp",
                        zip({{"../" + escaping, toBytes("<x/>")}, {"project.xml", toBytes("<x/>")}}));
    // The archive opens and has a project document, so the refusal comes from the missing timeline
    // and not from the name of the entry.
    run = runQuorvel({"--convert", folder / "Escape.drp", folder / "Escape.rpp"});
    EXPECT_THAT(run.output, HasSubstr("ERROR: The Resolve project holds no timeline"));
    // Looks both beside the folder, where the name would lead, and inside it, where a name
    // stripped of its dots would.
    EXPECT_FALSE(fileExists(folder.path() + "/../" + escaping) || fileExists(folder / escaping));
}

/// The archive with what its first entry claims changed alike in its own header and in the directory.
Bytes claiming(Bytes archive, size_t localOffset, uint32_t value) {
    // The first entry starts at the first byte of the archive, so an offset in its header is also
    // an offset in the file.
    writeLE<uint32_t>(archive, localOffset, value);
    // The last record of a ZIP without a comment keeps the start of the directory 6 bytes before
    // the end. A directory entry has one field of 2 bytes more before these, so the checksum at 14
    // is at 16 there, and the size at 22 is at 24.
    writeLE<uint32_t>(archive, *readLE<uint32_t>(archive, archive.size() - 6) + localOffset + 2, value);
    return archive;
}

TEST_F(Resolve, AnArchiveThatHoldsNoReadableProjectIsRefusedOrNamed) {
    constexpr size_t crcField = 14;
    constexpr size_t sizeField = 22;
    const ArchiveEntries small = archive(timeline() + audioItem("a", "/a.wav", 1),
                                         {audioTrack("Edit", "", clip({"a", 86400, 48, 0, "/a.wav", {1}}))});
    // A real archive where there is one, with each of its documents cut in half.
    ArchiveEntries cut = isDirectory(corpusPath("")) ? readZipFile(corpusPath("drp/v20-edit.drp")) : small;
    // Half of each document is left, but the archive is packed anew around it, so its sizes and
    // checksums are right and only the text shows the cut.
    for (auto& [path, content] : cut) content.resize(content.size() / 2);
    const Bytes zeros(1 << 20, 0);
    // The entries of an `ArchiveEntries` are found by name, so it cannot hold two of one name.
    // They are packed under two names of equal length, and the letter that differs is changed
    // afterwards.
    Bytes twoOfOneName = zip({{"project.xml", toBytes("<a/>")}, {"project.xmm", toBytes("<b/>")}});
    // Each change removes one place where the name is found, in the header and in the directory,
    // so the loop ends by itself. The letter at 10 is the last of the eleven.
    for (size_t at = 0; (at = asText(twoOfOneName).find("project.xmm", at)) != std::string_view::npos;)
        twoOfOneName[at + 10] = 'l';

    // The real one-clip archive, with its clip's last field of a tag made `value`, or without its timelines.
    const ArchiveEntries oneClip =
        isDirectory(corpusPath("")) ? readZipFile(corpusPath("drp/v21-one-clip.drp")) : small;
    const auto withClipField = [&](const std::string& tag, const std::string& value) {
        ArchiveEntries changed = oneClip;
        for (auto& [path, content] : changed) {
            if (!path.starts_with("SeqContainer/")) continue;
            std::string text(asText(content));
            // Takes the last such tag in the document. The text from it up to the closing tag is
            // replaced, while the closing tag stays, so the document remains well nested.
            const size_t at = text.rfind("<" + tag + ">");
            const size_t end = text.find("</" + tag + ">", at);
            if (at != std::string::npos) text.replace(at, end - at, "<" + tag + ">" + value);
            content = toBytes(text);
        }
        return zip(changed);
    };
    ArchiveEntries noTimeline = oneClip;
    std::erase_if(noTimeline, [](const auto& entry) { return entry.first.starts_with("SeqContainer/"); });
    // Two timelines whose names are one once their bytes that are no UTF-8 are repaired.
    ArchiveEntries namesakes = small;
    // Goes through `small` and not through the map that grows, so the new entries are not copied
    // in their turn. The prefix `SeqContainer/` has 13 characters.
    for (const auto& [path, content] : small) {
        if (!path.starts_with("SeqContainer/")) continue;
        // The bytes FE and FF never occur in UTF-8, and both are replaced by the same character.
        // The two names differ in the archive and meet only after the repair.
        namesakes["SeqContainer/\xFE" + path.substr(13)] = content;
        namesakes["SeqContainer/\xFF" + path.substr(13)] = content;
    }

    // The number is the exit status. Damage to one clip, or documents that are cut short, give a
    // warning and a project, so the status is 0; an archive without a readable project or timeline
    // gives 1.
    const std::tuple<const char*, Bytes, int, std::string> cases[] = {
        {"a clip whose start is no number", withClipField("Start", "nan"), 0, "has no valid position — clip skipped"},
        {"a clip whose start is infinite", withClipField("Start", "inf"), 0, "has no valid position — clip skipped"},
        {"a clip whose start is beyond any number", withClipField("Start", "1e400"), 0,
         "has no valid position — clip skipped"},
        {"a clip of a negative length", withClipField("Duration", "-1"), 0, "has no valid position — clip skipped"},
        {"no timeline", zip(noTimeline), 1,
         "ERROR: The Resolve project holds no timeline: there is no timeline document in the archive"},
        {"two timelines whose names meet once repaired", zip(namesakes), 0,
         "once bytes that are no UTF-8 are repaired; the second is read as SeqContainer/"},
        {"bomb", claiming(zip({{"junk.bin", zeros}}), sizeField, 4000u << 20), 1,
         "ERROR: The Resolve archive holds no project: there is no project.xml in it"},
        {"bomb in a document",
         claiming(zip({{"SeqContainer/junk.xml", zeros}, {"project.xml", {}}}), sizeField, 4000u << 20), 1,
         "ERROR: The Resolve archive is damaged or no project: SeqContainer/junk.xml would unpack to 4000 MiB, more "
         "than such a document can need"},
        {"document longer than it claims", claiming(zip({{"project.xml", zeros}}), sizeField, 1024), 1,
         "ERROR: The Resolve archive is damaged or cut short at: project.xml"},
        {"empty", zip({}), 1, "ERROR: The Resolve archive holds no project"},
        {"only a readme", zip({{"readme.txt", toBytes("Exported from the edit")}}), 1,
         "ERROR: The Resolve archive holds no project"},
        {"two entries of one name", twoOfOneName, 1,
         "ERROR: The Resolve archive is damaged: two of its entries have the same name"},
        {"bad CRC-32", claiming(zip(small), crcField, 0x12345678), 1,
         "ERROR: The Resolve archive is damaged: MediaPool/Master/Bin/MpFolder.xml does not match its CRC-32"},
        {"documents cut in half", zip(cut), 0,
         "project.xml in the archive is cut short or not well-formed: its text "
         "ends at byte"},
    };
    for (const auto& [name, content, status, line] : cases) {
        // A fresh folder for each case, so that the listing below shows only what this run has
        // written.
        const TemporaryDirectory out;
        writeFileAtomically(folder / "In.drp", content);
        const ProcessResult run = runQuorvel({"--convert", folder / "In.drp", out / "Out.rpp"});
        EXPECT_EQ(run.status, status) << name;
        EXPECT_THAT(run.output + run.errors, HasSubstr(line)) << name;
        const std::vector<std::string> written = listDirectory(out.path());
        // A refused archive leaves nothing at all in the output folder, and an accepted one leaves
        // something.
        EXPECT_EQ(written.empty(), status != 0) << name;
    }
}

TEST_F(Resolve, ACutMixerStateIsAWarningAndItsDumpReplacesNoOtherFile) {
    const ScopedVariable dump("DRP_DUMP_FAIRLIGHT", "1");
    // One MiB more than the 8 MiB that are read. Zeros pack very small, so the archive itself
    // stays little.
    const Bytes state(9 << 20, 0);
    const std::string settings =
        element("FieldsBlob", property("FLStudioModelBA", 12, std::string(16, '0') + hexText(*zlibWrap(state))));
    // The name holds spaces and an ampersand, which the name of the dump must not: ` & ` becomes
    // `_and_`. The name of the test's own folder keeps runs side by side from sharing one dump.
    const std::string archivePath = folder / (lastPathComponent(folder.path()) + " & Mix.drp");
    const std::string dumpPath = "/tmp/fairlight_" + lastPathComponent(folder.path()) + "_and_Mix.bin";
    writeFileAtomically(folder / "elsewhere", std::string_view("kept"));
    // A link waits where the dump will go. A dump written through it would overwrite the file
    // `elsewhere`, so the link itself has to be replaced.
    std::filesystem::create_symlink(folder / "elsewhere", dumpPath);

    const DrpProject project = DrpParser::parse(archive(timeline(settings), {audioTrack("Edit", "", "")}), archivePath);
    EXPECT_THAT(project.warnings, ElementsAre(HasSubstr("larger than 8 MiB")));
    EXPECT_EQ(readTextFile(folder / "elsewhere"), "kept");
    // Asks about the path itself and does not follow a link, so a regular file here proves that
    // the link is gone.
    const auto dumped = std::filesystem::symlink_status(dumpPath);
    EXPECT_EQ(dumped.type(), std::filesystem::file_type::regular);
    // Readable and writable by its owner alone, as the folder it lies in is shared by all users.
    EXPECT_EQ(dumped.permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::file_size(dumpPath), 8 << 20);
    EXPECT_THAT(log.text(), HasSubstr("DRP Fairlight blob dumped 8388608 bytes to " + dumpPath));
    // The dump lies outside the test's folder, which therefore does not remove it.
    std::filesystem::remove(dumpPath);
}

TEST_F(Resolve, MediaPathsAreReadInEachFormTheyAreStoredIn) {
    const auto text = [](std::string_view value) { return hexText(asBytes(value)); };
    // The same path in each form: fields with numbers, properties with names, compressed or
    // stored, and loose text between other bytes. The loose form holds only the folder, so the
    // file name comes from the item's `Name`.
    const std::pair<std::string, const char*> cases[] = {
        {compressedBlob(wireField(1, text("/Volumes/Day 1")) + wireField(2, text("A001.mov"))),
         "/Volumes/Day 1/A001.mov"},
        {property("Path", 10, utf16("/Volumes/Day 1")) + property("Name", 10, utf16("A001.mov")),
         "/Volumes/Day 1/A001.mov"},
        {compressedBlob(property("Path", 10, utf16("/Volumes/Day 1")) + property("Name", 10, utf16("A001.mov"))),
         "/Volumes/Day 1/A001.mov"},
        {storedBlob(wireField(1, text("x")) + property("Path", 10, utf16("/Volumes/Day 1")) +
                    property("Name", 10, utf16("A001.mov"))),
         "/Volumes/Day 1/A001.mov"},
        {text("abc") + "00" + text("xy/z") + "00" + text("/Volumes/Media/Day1") + "01", "/Volumes/Media/Day1/A001.mov"},
        // Saved on Windows, a path parts its folders with backslashes; elsewhere a backslash is part of a name.
        {property("Path", 10, utf16("D:\\Day 1")) + property("Name", 10, utf16("A001.mov")), "D:/Day 1/A001.mov"},
        {property("Path", 10, utf16("/Volumes/Day 1")) + property("Name", 10, utf16("A\\001.mov")),
         "/Volumes/Day 1/A\\001.mov"},
    };
    for (const auto& [blob, path] : cases) {
        // Built by hand, because `audioItem` always writes the location in the first of these
        // forms.
        const std::string item =
            record("Sm2MpAudioClip", "a",
                   element("Name", "A001.mov") +
                       element("EmbeddedAudioVec", record("BtAudioInfo", "s", element("Clip", blob))));
        const DrpProject project = DrpParser::parse(archive(item, {}), "");
        EXPECT_EQ(project.mediaPool.audioItems.at(0).mediaFilePath, path) << blob;
    }
}

TEST_F(Resolve, ARetimedClipStartsWhereItsSpeedTakesItInTheSource) {
    // The values are the bytes of doubles with the highest byte first, 100 and 150, unlike those
    // of `doubles`, which has the lowest first. Their quotient is the speed, 1.5.
    const std::string timeMap =
        element("MediaTimemapBA", property("XMax", 6, "4059000000000000") + property("YMax", 6, "4062c00000000000"));
    const ZelSession session =
        convert(archive(timeline() + audioItem("a", "/a.wav", 1),
                        {audioTrack("Edit", "", clip({"a", 86400, 48, 20, "/a.wav", {1}, timeMap}), 1)}));
    // The in point of 20 frames is counted at the clip's speed, so it lies at frame 30 of the
    // file. The length stays at 48.
    EXPECT_THAT(clipsOf(session.tracks.at(0)), ElementsAre("a.wav:1 0+48@30"));
    EXPECT_THAT(log.text(), HasSubstr("runs at 150% speed — the speed is not carried"));
}

// A time map whose keyframes play the file backwards, hold a frame or change speed is none that the items of a project
// carry: each such clip or container is named, as a steady retimed clip is.
TEST_F(Resolve, AClipThatPlaysOtherThanForwardsAtOneSpeedIsNamed) {
    const auto real = [](double value) { return fmt::format("{:016x}", std::bit_cast<uint64_t>(value)); };
    // A list starts with a fixed word and the number of its properties; the blob below puts the
    // length in bytes before the list.
    const auto list = [](const std::vector<std::string>& properties) {
        return fmt::format("00000001{:08x}{}", properties.size(), joined(properties, ""));
    };
    const auto blob = [&](const std::vector<std::string>& properties) {
        const std::string content = list(properties);
        return fmt::format("{:08x}{}", content.size() / 2, content);
    };
    // The keyframes as (timeline, source) in seconds; the largest of each gives the speed, as Resolve writes it.
    const auto timeMap = [&](double xMax, double yMax, const std::vector<std::pair<double, double>>& points) {
        std::vector<std::string> keyframes;
        for (size_t i = 0; i < points.size(); ++i) {
            keyframes.push_back(
                property(std::to_string(i), 12,
                         blob({property("X", 6, real(points[i].first)), property("XIn", 6, real(0)),
                               property("Y", 6, real(points[i].second)), property("YIn", 6, real(0))})));
        }
        return element("MediaTimemapBA", list({property("YMax", 6, real(yMax)), property("XMax", 6, real(xMax)),
                                               property("KeyframesBA", 12, blob(keyframes))}));
    };
    const std::string carried = " — it is carried playing forwards at normal speed";
    // The second backwards case lists its keyframes in reverse, so they must be put in order of
    // time before the direction is judged. In the ramp the source moves 1 s in the first second
    // and 2 s in the next.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"steady", timeMap(2, 3, {{0, 0}, {2, 3}}), "runs at 150% speed — the speed is not carried"},
        {"backwards", timeMap(2, 2, {{0, 2}, {2, 0}}), "plays backwards" + carried},
        {"backwards and faster", timeMap(2, 4, {{2, 0}, {0, 4}}), "runs at 200% speed and plays backwards" + carried},
        {"still", timeMap(2, 2, {{0, 1}, {2, 1}}), "holds a frame still" + carried},
        {"a ramp", timeMap(2, 3, {{0, 0}, {1, 1}, {2, 3}}),
         "runs at 150% speed and changes its speed along the clip" + carried},
        {"backwards without keyframes", timeMap(2, -2, {}), "plays backwards" + carried},
    };
    for (const auto& [what, map, line] : cases) {
        SCOPED_TRACE(what);
        const LogCapture captured;
        convert(archive(timeline() + audioItem("a", "/a.wav", 1),
                        {audioTrack("Edit", "", clip({"a", 86400, 48, 20, "/a.wav", {1}, map}), 1)}));
        EXPECT_THAT(captured.text(), HasSubstr("retimed clip 'a' on track 'A1' " + line));
    }
    // A compound clip that plays its sequence backwards.
    const LogCapture captured;
    convert(archive(timeline() + audioItem("a", "/a.wav", 1) +
                        sequenceItem("Sm2MpCompoundClip", "Nest", element("MediaExtents", doubles({3600, 4}))),
                    {audioTrack("Edit", "", clip({"Nest", 86400, 48, 0, "", {}, timeMap(2, 2, {{0, 2}, {2, 0}})})),
                     audioTrack("Nest", "", clip({"a", 86400, 48, 0, "/a.wav", {1}}), 1)}));
    EXPECT_THAT(captured.text(), HasSubstr("container 'Nest' is retimed (it plays backwards) — its clips are placed at "
                                           "normal speed"));
}

TEST_F(Resolve, AClipThatChoosesManyChannelsOfAFileSaysWhatIsLost) {
    // The same six channels are chosen from a file of eight and from one of six. Only for the
    // second are they the whole file, so only there is each of them carried.
    const std::vector<int> surround{1, 2, 3, 4, 5, 6};
    const ZelSession session =
        convert(archive(timeline() + audioItem("poly", "/poly.wav", 8) + audioItem("six", "/six.wav", 6),
                        {audioTrack("Edit", "",
                                    clip({"poly", 86400, 24, 0, "/poly.wav", surround}) +
                                        clip({"six", 86424, 24, 0, "/six.wav", surround}),
                                    4)}));
    // The whole of a file as wide as its track plays as it is, one clip for each channel: the session's L C R Ls Rs
    // LFE play the file's L R C LFE Ls Rs, Resolve's order.
    EXPECT_THAT(clipsOf(session.tracks.at(0)),
                ElementsAre("poly.wav:1 0+24@0", "six.wav:1 24+24@0", "six.wav:3 24+24@0", "six.wav:2 24+24@0",
                            "six.wav:5 24+24@0", "six.wav:6 24+24@0", "six.wav:4 24+24@0"));
    EXPECT_THAT(log.text(),
                HasSubstr("clip 'poly' on track 'A1' plays 6 chosen channels of its file — only channel 1 is "
                          "carried"));
    // Nothing of this clip is lost, so it must not be named.
    EXPECT_THAT(log.text(), Not(HasSubstr("clip 'six'")));
}

// Resolve and REAPER order a 5.1 track's channels alike, so the project plays such a file as Resolve does: as it is,
// with no copy in another order.
TEST_F(Resolve, ASurroundFilePlaysInTheProjectAsItIs) {
    const std::string six = writeWav(folder / "six.wav", {.channelValues = {1, 2, 3, 4, 5, 6}, .frames = 4800});
    writeFileAtomically(
        folder / "Surround.drp",
        zip(archive(timeline() + audioItem("six", six, 6),
                    {audioTrack("Edit", "", clip({"six", 86400, 24, 0, six, {1, 2, 3, 4, 5, 6}}), 4)})));
    const ProcessResult run = runQuorvel({"--convert", folder / "Surround.drp", folder / "out/Surround.rpp"});
    ASSERT_THAT(run.output, HasSubstr("OK: Surround.rpp"));
    const std::string project = readTextFile(folder / "out/Surround.rpp");
    // A file with the channels in another order would carry `_5.1` in its name, and a choice of
    // channels would be written as CHANMODE. Neither is needed when the file is played whole.
    EXPECT_THAT(project, AllOf(HasSubstr("six.wav"), Not(HasSubstr("_5.1")), Not(HasSubstr("CHANMODE"))));
}

TEST_F(Resolve, AClipWhoseChannelsItsTrackCannotHoldSaysWhatIsLost) {
    // A mono track with two channels, a 5.1 track with two, a mono track with a pair from the
    // middle of a file, and a stereo track with six. In each case the first channel chosen is the
    // one that stays, as channel 3 for {3, 4}.
    const std::tuple<int, const char*, std::vector<int>> cases[] = {
        {1, "two", {1, 2}}, {4, "two", {1, 2}}, {1, "six", {3, 4}}, {0, "six", {1, 2, 3, 4, 5, 6}}};
    for (const auto& [subType, item, channels] : cases) {
        const LogCapture caseLog;
        const std::string path = fmt::format("/{}.wav", item);
        const ZelSession session =
            convert(archive(timeline() + audioItem("two", "/two.wav", 2) + audioItem("six", "/six.wav", 6),
                            {audioTrack("Edit", "", clip({item, 86400, 24, 0, path, channels}), subType)}));
        EXPECT_THAT(clipsOf(session.tracks.at(0)), ElementsAre(fmt::format("{}.wav:{} 0+24@0", item, channels[0])))
            << subType;
        EXPECT_THAT(caseLog.text(),
                    HasSubstr(fmt::format("clip '{}' on track 'A1' plays {} chosen channels of its file — "
                                          "only channel {} is carried",
                                          item, channels.size(), channels[0])))
            << subType;
    }
}

TEST_F(Resolve, AClipThatPlaysAChannelItsFileLacksSaysItIsSilent) {
    // The channels are compared with the two that the pool counts. With {2, 3} the first is there
    // and only the second is named; the last case has both and must give no warning.
    const std::tuple<int, std::vector<int>, const char*> cases[] = {
        {1, {5}, "plays channel 5 of its file, which has 2"},
        {0, {2, 3}, "plays channel 3 of its file, which has 2"},
        {0, {1, 2}, nullptr},
    };
    for (const auto& [subType, channels, warning] : cases) {
        const LogCapture caseLog;
        convert(archive(timeline() + audioItem("two", "/two.wav", 2),
                        {audioTrack("Edit", "", clip({"two", 86400, 24, 0, "/two.wav", channels}), subType)}));
        if (warning) {
            EXPECT_THAT(caseLog.text(),
                        HasSubstr(fmt::format("clip 'two' on track 'A1' {} — that channel will be silent", warning)));
        } else {
            EXPECT_THAT(caseLog.text(), Not(HasSubstr("silent")));
        }
    }
}

// Resolve plays nothing before the timeline's first frame: a clip that starts earlier is heard from there on.
TEST_F(Resolve, AClipBeforeTheTimelinesStartIsHeardFromTheStartOn) {
    // The timeline starts at 86400. The first clip ends at 86376 and is gone, the second runs from
    // 86376 to 86424 and is cut in half, and the third lies wholly inside.
    const ZelSession session =
        convert(archive(timeline() + audioItem("gone", "/gone.wav", 1) + audioItem("cut", "/cut.wav", 1) +
                            audioItem("after", "/after.wav", 1),
                        {audioTrack("Edit", "",
                                    clip({"gone", 86352, 24, 0, "/gone.wav", {1}, effects(0, 12)}) +
                                        clip({"cut", 86376, 48, 10, "/cut.wav", {1}, effects(-6, 36)}) +
                                        clip({"after", 86424, 48, 0, "/after.wav", {1}}),
                                    1)}));
    const ZelTrack& track = session.tracks.at(0);
    // The second clip loses its first 24 frames, so its in point moves from 10 to 34 and 24 of its
    // 48 frames are left.
    EXPECT_THAT(clipsOf(track), ElementsAre("cut.wav:1 0+24@34", "after.wav:1 24+48@0"));
    EXPECT_EQ(track.clips.at(0).gainDB, -6);
    // What is left of its fade-in ends where it did.
    ASSERT_EQ(track.clips.at(0).fades.size(), 1U);
    // The fade-in was 36 frames long, and 24 of them lie before the start, so 12 remain.
    EXPECT_EQ(std::tuple(track.clips.at(0).fades[0].start, track.clips.at(0).fades[0].duration),
              std::tuple(0, 12 * frame));
    EXPECT_THAT(log.text(),
                AllOf(HasSubstr("clip 'gone' on track 'A1' lies wholly before the timeline's start — clip skipped"),
                      HasSubstr("clip 'cut' on track 'A1' starts 1 s before the timeline's start — the part before "
                                "it is not heard")));
    EXPECT_THAT(log.text(), Not(HasSubstr("clip 'after'")));
}

// An element that does not close hides the elements of its kind after it, in the timeline and in a compound clip's
// sequence alike; the report names what is not read, and a timeline left without a track is refused.
TEST_F(Resolve, AnElementThatDoesNotCloseIsNamedWithWhatItHides) {
    const std::string pool = timeline() + audioItem("a", "/a.wav", 1) +
                             sequenceItem("Sm2MpCompoundClip", "Nest", element("MediaExtents", doubles({3600, 4})));
    const std::string twoClips = clip({"a", 86400, 24, 0, "/a.wav", {1}}) + clip({"a", 86424, 24, 0, "/a.wav", {1}});
    const auto withoutFirst = [](std::string text, std::string_view closing) {
        // If the tag were not in the text, `erase` would get a position beyond its end and throw,
        // so a case cannot go on undamaged unnoticed.
        return text.erase(text.find(closing), closing.size());
    };
    // The tracks are built for a sequence `X`, a letter that occurs nowhere else in them. It is
    // replaced by `Edit` or `Nest`, so one damaged text serves the timeline and the compound clip.
    const std::string tracks = audioTrack("X", "", twoClips, 1) + audioTrack("X", "B", twoClips, 1);
    const std::string openClip = withoutFirst(tracks, "</Sm2TiAudioClip>");
    const std::string openTrack = withoutFirst(tracks, "</Sm2TiTrack>");
    const std::string clipWarning =
        "{}: the element of a clip on track '{}' does not close, so that clip and those "
        "after it on the track are not read";
    const std::string trackWarning =
        "{}: the element of a track does not close, so that track and those after it are not read";
    const auto inEdit = [](std::string text) { return std::regex_replace(text, std::regex("X"), "Edit"); };
    const auto inNest = [](std::string text) { return std::regex_replace(text, std::regex("X"), "Nest"); };
    const std::string showsNest = audioTrack("Edit", "", clip({"Nest", 86400, 48}));
    // An open clip hides both clips of the first track, and track `B` still plays its two. An open
    // first track hides `B` as well, so nothing is left of that sequence.
    const std::tuple<std::vector<std::string>, std::vector<std::string>, std::string> cases[] = {
        {{inEdit(openClip)},
         {"a.wav:1 0+24@0", "a.wav:1 24+24@0"},
         fmt::format(fmt::runtime(clipWarning), "the timeline", "A1")},
        {{inNest(openClip), showsNest},
         {"a.wav:1 0+24@0", "a.wav:1 24+24@0"},
         fmt::format(fmt::runtime(clipWarning), "'Nest'", "A1")},
        {{inNest(openTrack), showsNest}, {}, fmt::format(fmt::runtime(trackWarning), "'Nest'")},
        {{inEdit(openTrack)}, {}, fmt::format(fmt::runtime(trackWarning), "the timeline")},
    };
    for (const auto& [documents, clips, warning] : cases) {
        const auto bridged = [&] {
            return DrpToTimeline::bridgeTelling(
                DrpParser::parse(readZipEntries(zip(archive(pool, documents))), "T.drp"), folder / "Media", false);
        };
        // A single document without clips is the timeline that has lost both its tracks, which is
        // refused. With `Nest` damaged instead, the timeline keeps its own track and is converted,
        // though nothing sounds.
        if (documents.size() == 1 && clips.empty()) {
            EXPECT_THAT(bridged, ThrowsMessage<DrpError>(HasSubstr(warning))) << warning;
            continue;
        }
        const DrpToTimeline::BridgedTimeline timeline = bridged();
        std::vector<std::string> played;
        for (const ZelTrack& track : timeline.session.tracks) appendAll(played, clipsOf(track));
        EXPECT_THAT(played, ElementsAreArray(clips)) << warning;
        EXPECT_THAT(timeline.leftBehind, ElementsAre(HasSubstr("in the archive is damaged inside"), warning));
    }
    // An item of the media pool likewise: the clips still play their files, but nothing of the item's channels.
    const std::string openItem = withoutFirst(audioItem("a", "/a.wav", 1), "</Sm2MpAudioClip>");
    const DrpToTimeline::BridgedTimeline withoutItem = DrpToTimeline::bridgeTelling(
        DrpParser::parse(readZipEntries(zip(archive(timeline() + openItem, {inEdit(tracks)}))), "T.drp"),
        folder / "Media", false);
    // The clips ask for channel 1, but without the item nobody knows what the file holds, so they
    // come out without a channel.
    EXPECT_THAT(clipsOf(withoutItem.session.tracks.at(0)), ElementsAre("a.wav:0 0+24@0", "a.wav:0 24+24@0"));
    EXPECT_THAT(withoutItem.leftBehind,
                ElementsAre(HasSubstr("MediaPool/Master/Bin/MpFolder.xml in the archive is damaged inside"),
                            "the media pool: the element of an item <Sm2MpAudioClip> does not close, so that item and "
                            "those of its kind after it are not read"));
}

// A document whose ends are whole, and whose checksum matches, may still have lost a tag inside, where what stood
// around it was read into its neighbours or not at all: each document of the archive is named where its elements do
// not nest, and one whose elements do is not.
TEST_F(Resolve, ADocumentWhoseElementsDoNotNestIsNamedWhereTheyBreak) {
    const std::string gained = clip({"a", 86424, 24, 0, "/a.wav", {1}, effects(-6, 0)});
    const std::string tracks =
        audioTrack("Edit", "", clip({"a", 86400, 24, 0, "/a.wav", {1}}) + gained, 1) + audioTrack("Edit", "B", "", 1);
    const std::string pool = timeline() + audioItem("a", "/a.wav", 1);
    const auto without = [](std::string text, std::string_view tag, size_t from = 0) {
        // Removes the first such tag at or after the given place. A tag that is not there makes
        // `erase` throw, so a changed builder cannot turn a damaged case into a whole one.
        return text.erase(text.find(tag, from), tag.size());
    };
    // The first sequence of `archive` is always 2.xml, after the project and the pool.
    const std::string sequence = "SeqContainer/2.xml in the archive is damaged inside: ";
    const std::string items = "MediaPool/Master/Bin/MpFolder.xml in the archive is damaged inside: ";
    // Each case has the pool, the tracks and the line expected. The first two are whole: the tag
    // in the comment is no element and must not upset the count.
    const std::tuple<std::string, std::string, std::string, std::optional<std::string>> cases[] = {
        {"whole", pool, tracks, std::nullopt},
        {"whole, with a comment that holds a tag", pool, "<!-- <Sm2TiTrack> -->\n" + tracks, std::nullopt},
        {"a clip's opening", pool, without(tracks, R"(<Sm2TiAudioClip DbId="a@86424">)"),
         sequence + "the tag </Sm2TiAudioClip> at byte"},
        // Its gain would be read into nothing, and the clip played at 0 dB.
        {"a clip's gain", pool, without(tracks, "</EffectFiltersBA>"), sequence + "the element <EffectFiltersBA>"},
        {"a field's closing", pool, without(tracks, "</Start>"), sequence + "the element <Start>"},
        {"a track's opening", pool, without(tracks, R"(<Sm2TiTrack DbId="EditB">)"),
         sequence + "the tag </Sm2TiTrack> at byte"},
        {"a list's closing", pool, without(tracks, "</Items>"), sequence + "the element <Items>"},
        {"an item's field", without(pool, "</Name>", pool.find("Sm2MpAudioClip")), tracks,
         items + "the element <Name>"},
    };
    for (const auto& [what, items, sequences, line] : cases) {
        SCOPED_TRACE(what);
        const DrpProject project = DrpParser::parse(readZipEntries(zip(archive(items, {sequences}))), "T.drp");
        const auto damaged = std::ranges::find_if(project.warnings, [](const std::string& warning) {
            return warning.find("damaged inside") != std::string::npos;
        });
        if (!line) {
            // The message is built only if the check fails, and then the line found is a real one,
            // so the end is never read.
            EXPECT_EQ(damaged, project.warnings.end()) << *damaged;
            continue;
        }
        ASSERT_NE(damaged, project.warnings.end()) << "no line of the damage";
        EXPECT_THAT(*damaged, HasSubstr(*line));
    }
}

// Resolve holds no clip of no length: one without a length comes from a damaged project, and plays nothing of its
// file, of its compound clip's sequence or of its multicam clip's angles, which the report says.
TEST_F(Resolve, AClipWithoutLengthPlaysNothingAndIsNamed) {
    const auto withoutLength = [](std::string clip) {
        // Removes the whole element and its line break. A clip without `Duration` is meant here,
        // not one that says 0.
        return std::regex_replace(clip, std::regex("<Duration>[0-9]+</Duration>\n"), "");
    };
    const ZelSession session = convert(archive(
        timeline() + audioItem("a", "/a.wav", 1) +
            sequenceItem("Sm2MpCompoundClip", "Nest", element("MediaExtents", doubles({3600, 4}))) + multicam("MC"),
        {audioTrack("Nest", "", clip({"a", 86400, 480, 0, "/a.wav", {1}}), 1),
         audioTrack("MC", "", clip({"a", 86400, 480, 0, "/a.wav", {1}}), 1),
         audioTrack("Edit", "",
                    withoutLength(clip({"a", 86400, 24, 0, "/a.wav", {1}})) + clip({"a", 86424, 24, 0, "/a.wav", {1}}) +
                        withoutLength(clip({"Nest", 86448, 24})) +
                        withoutLength(clip({"MC", 86472, 24, 0, "", {}, element("MediaTrackIdx", "0")})),
                    1)}));
    std::vector<std::string> played;
    for (const ZelTrack& track : session.tracks) appendAll(played, clipsOf(track));
    // Of the four clips, only the second kept its length. The sequences of `Nest` and `MC` hold
    // 480 frames each, and none of them may sound.
    EXPECT_THAT(played, ElementsAre("a.wav:1 24+24@0"));
    EXPECT_THAT(log.text(), AllOf(HasSubstr("clip 'a' on track 'A1' has no length — clip skipped"),
                                  HasSubstr("container 'Nest' at 86448 has no length — its clips are not placed"),
                                  HasSubstr("multicam 'MC' cut at 86472 has no length — cut dropped")));
}

// A compound or multicam clip plays what its sequence holds under it, so a few clips that each show a long sequence
// ask for any amount: beyond what any session holds, the archive is refused before they are made.
TEST_F(Resolve, ClipsThatShowASequenceBeyondWhatASessionHoldsAreRefused) {
    // One clip that shows the sequence stands for 1100 clips of a frame each. Ten give 11,000,
    // which a session holds; a thousand would give 1,100,000 from an archive that is still small.
    constexpr int inner = 1100;
    std::string sequence;
    for (int index = 0; index < inner; ++index) sequence += clip({"a", 86400 + index, 1, 0, "/a.wav", {1}});
    const auto showing = [&](int count, const std::string& item, const std::string& more) {
        // The clips follow one another without a gap, each as long as the sequence, so each shows
        // all of it.
        std::string clips;
        for (int index = 0; index < count; ++index)
            clips += clip({item, 86400 + index * inner, inner, 0, "", {}, more});
        return archive(
            timeline() + audioItem("a", "/a.wav", 1) +
                sequenceItem("Sm2MpCompoundClip", "Nest", element("MediaExtents", doubles({3600, 4}))) + multicam("MC"),
            {audioTrack("Nest", "", sequence), audioTrack("MC", "", sequence), audioTrack("Edit", "", clips)});
    };
    const std::tuple<std::string, std::string, const char*> cases[] = {
        {"Nest", "", "The compound clip 'Nest' at frame "},
        {"MC", element("MediaTrackIdx", "0"), "The multicam clip 'MC' at frame "},
    };
    for (const auto& [item, more, refusal] : cases) {
        size_t clips = 0;
        for (const ZelTrack& track : convert(showing(10, item, more)).tracks) clips += track.clips.size();
        // The exact number shows that the clips inside are made once for each showing, and that
        // the showing clips themselves are not counted.
        EXPECT_EQ(clips, 10 * inner) << item;
        // The type is `Error` and not `DrpError`, which other refusals in this file expect.
        EXPECT_THAT([&] { convert(showing(1000, item, more)); },
                    Throws<Error>(Property(&Error::what, HasSubstr(refusal))))
            << item;
    }
}

// A rate or a start read from a damaged blob would place every clip at one spot, or none anywhere.
TEST_F(Resolve, ATimelineWhoseRateOrStartNoTimelineHasIsRefused) {
    // The second field names what is refused, or is null for a timeline that must pass. A start
    // has to lie within the day, so 0 is good while 86400 s, the first second of the next day, is
    // not.
    const std::tuple<std::string, const char*> cases[] = {
        {element("FrameRate", doubles({1e300, 0})), "frame rate"},
        {element("FrameRate", doubles({1e-300, 0})), "frame rate"},
        {element("FrameRate", doubles({std::nan(""), 0})), "frame rate"},
        {element("MediaExtents", doubles({-60, 0})), "start time"},
        {element("MediaExtents", doubles({86400, 0})), "start time"},
        {element("MediaExtents", doubles({1e12, 0})), "start time"},
        {element("FrameRate", doubles({23.976, 0})) + element("MediaExtents", doubles({3600, 10})), nullptr},
        {element("FrameRate", doubles({120, 0})) + element("MediaExtents", doubles({0, 10})), nullptr},
    };
    for (const auto& [settings, refused] : cases) {
        const ArchiveEntries entries = archive(timeline(settings) + audioItem("a", "/a.wav", 1),
                                               {audioTrack("Edit", "", clip({"a", 86400, 48, 0, "/a.wav", {1}}), 1)});
        if (refused) {
            EXPECT_THAT([&] { convert(entries); },
                        ThrowsMessage<DrpError>(fmt::format("The Resolve timeline has no valid {}", refused)))
                << settings;
        } else {
            EXPECT_EQ(convert(entries).tracks.at(0).clips.size(), 1U) << settings;
        }
    }
}

// Without its rate or its start, a timeline's clips are placed by guesses, which the report names.
TEST_F(Resolve, ATimelineWhoseRateOrStartDoesNotReadSaysWhatIsTakenInstead) {
    const std::string rateWarning =
        "the timeline's frame rate is not in the archive, so its clips are placed at 24 frames a second, which may "
        "not be its rate";
    const std::string startWarning =
        "the timeline's start is not in the archive, so it is taken to start 3600 s after midnight, which may not be "
        "its start";
    const std::string rate = element("FrameRate", doubles({25, 0}));
    const std::string start = element("MediaExtents", doubles({3600, 60}));
    // An element is as good as missing when its text is not hexadecimal, as `zz`, or when
    // `MediaExtents` holds one double where two belong.
    const std::tuple<std::string, int, std::vector<std::string>> cases[] = {
        {rate + start, 0, {}},
        {start, (90000 - 86400) * frame, {rateWarning}},
        {element("FrameRate", "zz") + start, (90000 - 86400) * frame, {rateWarning}},
        {rate + element("MediaExtents", doubles({3600})), 0, {startWarning}},
        {"", (90000 - 86400) * frame, {rateWarning, startWarning}},
    };
    // At 25 frames a second the clip lies at the timeline's start; taken at 24, it lies 150 s after it.
    for (const auto& [settings, position, warnings] : cases) {
        // The item is built without `timeline`, which would add the very rate and start that these
        // cases leave out.
        const DrpToTimeline::BridgedTimeline bridged = DrpToTimeline::bridgeTelling(
            DrpParser::parse(readZipEntries(zip(archive(
                                 sequenceItem("Sm2MpTimelineClip", "Edit", settings) + audioItem("a", "/a.wav", 1),
                                 {audioTrack("Edit", "", clip({"a", 90000, 50, 0, "/a.wav", {1}}))}))),
                             "T.drp"),
            folder / "Media", false);
        // Frame 90000 is one hour at 25 frames a second. Counted at 24, it lies 3600 frames after
        // the start at 86400, which is 7,200,000 samples.
        EXPECT_EQ(bridged.session.tracks.at(0).clips.at(0).start, position) << settings;
        EXPECT_THAT(bridged.leftBehind, ElementsAreArray(warnings)) << settings;
    }
}

// Resolve plays a file at another rate than its project's at the file's own rate, as REAPER does: the project plays
// what the timeline played, and the run does not say otherwise.
TEST_F(Resolve, AFileAtAnotherRateThanTheProjectPlaysAsInResolve) {
    const ScopedVariable settings("XDG_CONFIG_HOME", folder / "settings");
    // One second at 44100 samples, in a timeline whose session counts in 48000.
    const std::string slow = writeWav(folder / "slow.wav", {.frames = 44100, .sampleRate = 44100});
    writeFileAtomically(folder / "Cut.drp",
                        zip(archive(timeline() + audioItem("slow", slow, 1),
                                    {audioTrack("Edit", "", clip({"slow", 86424, 12, 12, slow, {1}}), 1)})));
    const ProcessResult run = runQuorvel({"--convert", folder / "Cut.drp", folder / "Cut.rpp"});
    EXPECT_THAT(run.output, HasSubstr("OK: Cut.rpp"));
    EXPECT_THAT(run.output, Not(HasSubstr("not at the session's")));
    // The clip lies 24 frames into the timeline, lasts 12 and starts 12 into its file: 1 s, 0.5 s
    // and 0.5 s. An offset counted in samples of the wrong rate would not come out as 0.5.
    EXPECT_THAT(readTextFile(folder / "Cut.rpp"),
                AllOf(HasSubstr("POSITION 1\n"), HasSubstr("LENGTH 0.5\n"), HasSubstr("SOFFS 0.5\n")));
}

}  // namespace
}  // namespace quorvel::drp::test
