#include <fmt/core.h>

#include "mapped_project.hpp"
#include "media/fixtures.hpp"
#include "platform/process.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::rpp::map {
namespace {

using namespace testing;

auto named(const std::string& name) { return testing::Field(&ZelNestedClip::name, name); }

TEST(Clips, CarryPlaceGainChannelsAndFades) {
    const MappedProject project(
        trackText("A", "BEAT 1;" + itemText("x/Kick.WAV",
                                            "POSITION 1.5;SOFFS 1;VOLPAN 10;CHANMODE 68;FADEIN 1 1;FADEOUT 5.05 1.5;"
                                            "<VOLENV;PT 4 0;PT 0 2;PT 1 1;>")));
    const ZelNestedClip& clip = project.track("A").clips.at(0);
    EXPECT_THAT(std::tie(clip.name, clip.start, clip.end, clip.sourceIn, clip.extras->tickPosition, clip.gainDB),
                FieldsAre("Kick", 72000, 168000, 48000, 2880000, 20));
    EXPECT_THAT(std::tie(clip.chanSourceStart, clip.extras->chanSourceCount), FieldsAre(1, 2));
    EXPECT_THAT(*clip.gainBreakpoints,
                ElementsAre(FieldsAre(48000, DoubleNear(26.02, 0.01), 0), FieldsAre(96000, 20, 0),
                            FieldsAre(144000, DoubleNear(16.48, 0.01), 0)));
    EXPECT_THAT(clip.fades, ElementsAre(ZelFade{-1, "fade_in", 72000, 35999, ZelFadeCurve::equalGain, -1},
                                        ZelFade{-1, "fade_out", 168000, 59999, ZelFadeCurve::sCurve, 24575}));
    EXPECT_THAT(project.entries("Overlapping fades"), ElementsAre(EndsWith("meeting point 0.750s.")));
}

// A clip's gain goes up to +36 dB, the item's constant gain and its envelope alike, and the report names the item
// that would go higher.
TEST(Clips, AGainAboveWhatAClipHoldsIsHeldThereAndNamed) {
    const MappedProject project(trackText("A", itemText("a.wav", "VOLPAN 100") +
                                                   itemText("b.wav", "POSITION 2;VOLPAN 20;<VOLENV;PT 0 2;PT 0.5 4;>") +
                                                   itemText("c.wav", "POSITION 4;VOLPAN 10;<VOLENV;PT 0 2;>")));
    const auto& clips = project.track("A").clips;
    ASSERT_THAT(clips, SizeIs(3));
    EXPECT_EQ(clips[0].gainDB, 36);
    EXPECT_THAT(*clips[1].gainBreakpoints, ElementsAre(FieldsAre(0, DoubleNear(32.04, 0.01), 0),
                                                       FieldsAre(24000, 36, 0), FieldsAre(96000, 36, 0)));
    EXPECT_THAT(*clips[2].gainBreakpoints, Each(testing::Field(&VolumePoint::dB, DoubleNear(26.02, 0.01))));
    EXPECT_THAT(project.entries("Clip gain"),
                ElementsAre(HasSubstr("@ 00:00:00: Item gain reaches +40.0 dB, above the +36.0 dB that a Pro Tools "
                                      "clip's gain goes to — the clip plays at +36.0 dB there"),
                            HasSubstr("@ 00:00:02: Item gain reaches +38.1 dB")));
}

TEST(Clips, OverlappingNeighboursShareOneCrossfade) {
    const MappedProject project(trackText("A", itemText("b.wav", "POSITION 1.5;FADEIN 1 0.5") +
                                                   itemText("a.wav", "FADEOUT 1 0.5 0 0 0 3") +
                                                   itemText("c.wav", "POSITION 3.5")));
    const auto& clips = project.track("A").clips;
    ASSERT_THAT(clips, ElementsAre(named("a"), named("b"), named("c")));
    // The crossfade starts with the overlap, where the later clip starts, and bends as the preset of the fade-out does,
    // whatever its curve value.
    EXPECT_THAT(clips[0].fades, ElementsAre(ZelFade{-1, "crossfade", 72000, 24000, ZelFadeCurve::equalGain, 1, 1}));
    EXPECT_THAT(clips[1].fades, IsEmpty());
}

/// Each clip of the track as "start-end from sourceIn", with its fades as "+direction duration".
std::vector<std::string> layout(const ZelTrack& track) {
    return mapped(track.clips, [](const ZelNestedClip& clip) {
        std::string text = fmt::format("{}-{} from {}", clip.start, clip.end, clip.sourceIn);
        for (const ZelFade& fade : clip.fades) text += fmt::format(" +{} {}", fade.direction, fade.duration);
        return text;
    });
}

// A playlist plays one clip at a time: the item on top plays whole, the one under it where it is not covered, and a
// crossfade is never longer than the overlap it stands for.
TEST(Clips, AnItemOnTopPlaysAndTheOneUnderItPlaysWhereItIsNotCovered) {
    const std::string fades = "FADEIN 1 0.01;FADEOUT 1 0.01;";
    const struct Case {
        const char* name;
        std::string items;
        std::vector<std::string> clips;
        size_t hidden;
    } cases[] = {
        {"short on top, same start",
         itemText("long.wav", "POSITION 48;LENGTH 8.2") + itemText("short.wav", "POSITION 48;LENGTH 0.05"),
         {"2304000-2306400 from 0", "2306400-2697600 from 2400"},
         1},
        {"short under, same start",
         itemText("short.wav", "POSITION 48;LENGTH 0.05") + itemText("long.wav", "POSITION 48;LENGTH 8.2"),
         {"2304000-2697600 from 0"},
         1},
        {"inside",
         itemText("long.wav", "POSITION 1;LENGTH 4;" + fades) + itemText("short.wav", "POSITION 2;LENGTH 1"),
         {"48000-96000 from 0 +fade_in 480", "96000-144000 from 0", "144000-240000 from 96000 +fade_out 480"},
         1},
        {"zero length at the start",
         itemText("dot.wav", "POSITION 1;LENGTH 0.00001") + itemText("long.wav", "POSITION 1;LENGTH 25"),
         {"48000-1248000 from 0"},
         0},
        {"a join that overshoots by a rounding error",
         itemText("a.wav", "POSITION 0;LENGTH 1.00000000000001;" + fades) + itemText("b.wav", "POSITION 1;" + fades),
         {"0-48000 from 0 +fade_in 480 +fade_out 480", "48000-144000 from 0 +fade_in 480 +fade_out 480"},
         0},
        {"ends with the one under it",
         itemText("a.wav", "POSITION 0;LENGTH 20;" + fades) + itemText("b.wav", "POSITION 10;LENGTH 10;" + fades),
         {"0-480000 from 0 +fade_in 480", "480000-960000 from 0 +fade_in 480 +fade_out 480"},
         1},
        {"three at once",
         itemText("a.wav", "POSITION 0;LENGTH 2") + itemText("b.wav", "POSITION 1;LENGTH 2") +
             itemText("c.wav", "POSITION 1.5;LENGTH 2.5"),
         {"0-48000 from 0", "48000-144000 from 0 +crossfade 72000", "72000-192000 from 0"},
         1},
        // REAPER plays an item whole over a muted one, whichever starts first: the two never cross.
        {"muted on top",
         itemText("a.wav", "POSITION 0;" + fades) + itemText("b.wav", "POSITION 1.5;MUTE 1;" + fades),
         {"0-96000 from 0 +fade_in 480 +fade_out 480", "96000-168000 from 24000 +fade_out 480"},
         1},
        {"muted under",
         itemText("a.wav", "POSITION 0;MUTE 1;" + fades) + itemText("b.wav", "POSITION 1.5;" + fades),
         {"0-72000 from 0 +fade_in 480", "72000-168000 from 0 +fade_in 480 +fade_out 480"},
         1},
        {"muted around",
         itemText("a.wav", "POSITION 0;LENGTH 4;MUTE 1") + itemText("b.wav", "POSITION 1;LENGTH 1") +
             itemText("c.wav", "POSITION 1.5;LENGTH 2;MUTE 1"),
         {"0-48000 from 0", "48000-96000 from 0", "96000-168000 from 24000", "168000-192000 from 168000"},
         2},
        {"two muted cross",
         itemText("a.wav", "POSITION 0;MUTE 1") + itemText("b.wav", "POSITION 1.5;MUTE 1"),
         {"0-96000 from 0 +crossfade 24000", "72000-168000 from 0"},
         0},
    };
    for (const auto& [name, items, clips, hidden] : cases) {
        const MappedProject project(trackText("A", items));
        EXPECT_THAT(layout(project.track("A")), ElementsAreArray(clips)) << name;
        EXPECT_EQ(project.entries("Hidden audio").size(), hidden) << name;
    }
}

// What a silent item loses under a sounding one is silent in REAPER too: the line says so and asks nothing.
TEST(Clips, ASilentItemUnderASoundingOneLosesNothingThatPlays) {
    for (const char* silent : {"MUTE 1", "VOLPAN 0 0 1 -1"}) {
        const MappedProject project(
            trackText("A", itemText("a.wav", std::string("POSITION 0;") + silent) + itemText("b.wav", "POSITION 1.5")));
        EXPECT_THAT(project.entries("Hidden audio"),
                    ElementsAre("[Hidden audio] track 'A' / clip 'a' @ 00:00:01: 0.500s of the silent item lie under "
                                "'b' and are left out — REAPER plays nothing of it there either"))
            << silent;
        for (const auto& entry : project.report.entries) {
            EXPECT_TRUE(entry.category != "Hidden audio" ||
                        entry.severity == RPPPreflightReport::Entry::Severity::info);
        }
    }
}

// Any rate but 1 is dropped with a word, and named with digits enough to tell it from 1.
TEST(Clips, EveryPlayRateButOneIsNamedWithItsOwnValue) {
    const MappedProject project(trackText(
        "A", itemText("a.wav", "PLAYRATE 1.0001") + itemText("b.wav", "POSITION 3;PLAYRATE 0.9999 1") +
                 itemText("c.wav", "POSITION 6;PLAYRATE 1.00011") + itemText("d.wav", "POSITION 9;PLAYRATE 1")));
    EXPECT_THAT(project.entries("PLAYRATE"), ElementsAre(HasSubstr("PLAYRATE 1.0001 (vary pitch) dropped"),
                                                         HasSubstr("PLAYRATE 0.9999 (preserve pitch) dropped"),
                                                         HasSubstr("PLAYRATE 1.00011 (vary pitch) dropped")));
}

// Rounded on its own, a fade as long as its item would be a sample longer than the clip: it is as long as the clip.
TEST(Clips, AFadeIsNoLongerThanItsClip) {
    const MappedProject project(
        trackText("A", itemText("a.wav", "POSITION 0.000010416666666666666;LENGTH 0.08553125;FADEIN 5 0.08553125")));
    const ZelNestedClip& clip = project.track("A").clips.at(0);
    EXPECT_EQ(clip.end - clip.start, 4105);
    EXPECT_THAT(clip.fades, ElementsAre(ZelFade{-1, "fade_in", 1, 4105, ZelFadeCurve::sCurve, 16383}));
}

// Only a take's volume envelope reaches its clip: every other one that plays is named, with its item and track.
TEST(Clips, TakeEnvelopesThatNoClipCarriesAreNamed) {
    const MappedProject project(
        trackText("A", itemText("a.wav",
                                "NAME Vox;<PITCHENV;ACT 1 -1;PT 0 0 0;PT 1 2 0;>;<PANENV;PT 0.5 -0.5 0;>;"
                                "<MUTEENV;ACT 0 -1;PT 0 0 0;>;<VOLENV;PT 0 0.5 0;>")));
    EXPECT_THAT(project.entries("Take envelope"),
                ElementsAre(StartsWith("[Take envelope] track 'A' / clip 'Vox' @ 00:00:00: Take pitch envelope "
                                       "(PITCHENV, 2 points) dropped"),
                            HasSubstr("Take pan envelope (PANENV, 1 point) dropped")));
    EXPECT_TRUE(project.track("A").clips.at(0).gainBreakpoints);
}

// A track wider than a session's widest says how much of it is kept.
TEST(Clips, ATrackTooWideForASessionSaysWhatIsKept) {
    const MappedProject project(trackText("Keys", "NCHAN 32;<FXCHAIN;<VST 'VSTi: Synth';>;>;" + midiItemText()));
    EXPECT_EQ(project.track("Keys").format, "9.1.6");
    EXPECT_THAT(project.entries("Channel count > 7.1.2"),
                ElementsAre(HasSubstr("Track has 32 channels — converter currently supports max 7.1.2. The track is "
                                      "kept as 9.1.6 (16 channels).")));
}

// An item that notes the cut of its crossfade starts there; one with no clip before it keeps all of its audio.
TEST(Clips, ACrossfadeCutNeedsTheClipBefore) {
    const std::string cut = "FADEIN 1 0.5;<EXT;QUORVEL_CROSSFADE_CUT 0.25;>";
    const MappedProject project(trackText("A", itemText("a.wav") + itemText("b.wav", "POSITION 1.5;" + cut)) +
                                trackText("B", itemText("c.wav", "POSITION 1;" + cut)));
    const auto& joined = project.track("A").clips;
    ASSERT_THAT(joined, ElementsAre(named("a"), named("b")));
    EXPECT_EQ(joined[0].end, 84000);
    EXPECT_EQ(joined[1].start, 84000);
    EXPECT_EQ(joined[1].sourceIn, 12000);
    EXPECT_THAT(joined[0].fades, ElementsAre(ZelFade{-1, "crossfade", 72000, 24000, ZelFadeCurve::equalGain, -1, -1}));
    const auto& alone = project.track("B").clips;
    ASSERT_THAT(alone, ElementsAre(named("c")));
    EXPECT_EQ(alone[0].start, 48000);
    EXPECT_EQ(alone[0].sourceIn, 0);
}

// Two items of the sides of a pair, panned hard to them, are one clip that takes two channels, not a crossfade, on a
// track that holds both, whether the files are there to say that each is mono or not, and whichever side comes first.
TEST(Clips, TheSidesOfASplitMonoPairAreOneClip) {
    const std::string left = "VOLPAN 1 -1 1 -1 1;CHANMODE 3";
    const std::string right = "VOLPAN 1 1 1 -1 1;CHANMODE 3";
    const std::string body =
        trackText("A", "NCHAN 2;" + itemText("Vox.L.wav", left) + itemText("Vox.R.wav", right)) +
        trackText("B", "NCHAN 2;" + itemText("Vox.L.wav", left) + itemText("Vox.R.wav", left + ";POSITION 1")) +
        trackText("C", "NCHAN 2;" + itemText("Vox.R.wav", right) + itemText("Vox.L.wav", left));
    const TemporaryDirectory folder;
    for (const bool isThere : {false, true}) {
        if (isThere) {
            for (const char* name : {"Vox.L.wav", "Vox.R.wav"}) test::writeWav(folder / name, {.frames = 96000});
        }
        const MappedProject project(body, {}, folder.path());
        for (const char* name : {"A", "C"}) {
            const ZelTrack& track = project.track(name);
            EXPECT_EQ(track.format, "stereo") << name << isThere;
            ASSERT_EQ(track.clips.size(), 1) << name << isThere;
            EXPECT_EQ(track.clips[0].extras->chanSourceCount, 2);
            EXPECT_EQ(track.clips[0].clipPan, 0);
            EXPECT_THAT(track.clips[0].fades, IsEmpty());
        }
        // Both on the left side are two clips, with a crossfade where they overlap.
        const ZelTrack& apart = project.track("B");
        ASSERT_EQ(apart.clips.size(), 2);
        EXPECT_THAT(apart.clips[0].fades, ElementsAre(testing::Field(&ZelFade::duration, 48000)));
        EXPECT_EQ(apart.format, isThere ? "mono" : "stereo");
    }
}

// A file that is not there reaches as far as the channels that its take picks, whatever the width of the track.
TEST(Clips, AnAbsentFileHasTheChannelsThatItsTakePicks) {
    const MappedProject project(trackText("A", "PANMODE 3;" + itemText("a.wav", "CHANMODE 4")) +
                                trackText("B", itemText("b.wav", "CHANMODE 3")) +
                                trackText("C", itemText("c.wav", "CHANMODE 196")));
    const auto pickOf = [&](const std::string& track) {
        const ZelNestedClip& clip = project.track(track).clips.at(0);
        return std::pair(clip.chanSourceStart, clip.extras->chanSourceCount);
    };
    EXPECT_EQ(pickOf("A"), std::pair(std::optional<int64_t>(1), std::optional<int64_t>(1)));
    EXPECT_EQ(pickOf("B"), std::pair(std::optional<int64_t>(), std::optional<int64_t>(1)));
    EXPECT_EQ(pickOf("C"), std::pair(std::optional<int64_t>(65), std::optional<int64_t>(2)));
    EXPECT_THAT(mapped(project.session.poolFiles, [](const ZelPoolFile& file) { return *file.channelsHint; }),
                ElementsAre(2, 1, 67));
    EXPECT_THAT(project.entries("CHANMODE"), IsEmpty());
}

TEST(Clips, DifferentFilesOfOneNameStayApart) {
    const MappedProject project(
        trackText("A", itemText("a/Kick.wav") + itemText("b/Kick.wav", "POSITION 2") +
                           itemText("Kick.mp3", "POSITION 4") + itemText("/p/a/./Kick.wav", "POSITION 6")) +
            trackText("V", itemText("a/v.mxf", "SOFFS 1") + itemText("b/v.mxf", "POSITION 2")),
        {}, "/p");
    const auto sourceOf = [](const ZelNestedClip& clip) { return *clip.sourceFile; };
    EXPECT_THAT(mapped(project.track("A").clips, sourceOf), ElementsAre("Kick", "Kick.1", "Kick.2", "Kick"));
    EXPECT_THAT(mapped(project.track("V").clips, sourceOf), ElementsAre("v.mxf", "v.1.mxf"));
    EXPECT_EQ(project.session.poolFiles.at(1).path, "/p/b/Kick.wav");
    EXPECT_EQ(project.session.poolFiles.at(3).durationFrames, 90);
    EXPECT_EQ(project.track("V").kind, ZelTrackKind::video);
}

// A video that is not there, or whose length cannot be read, is told to the session as long as the furthest of its
// clips reaches, on whichever item that lies; one whose length reads is measured where the session is written.
TEST(Clips, AVideoWithoutALengthIsAsLongAsItsClipsReach) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "unreadable.mov", "no movie");
    writeFileAtomically(folder / "movie.mov", test::movieOfSeconds(60));
    for (const auto& [name, frames] : {std::pair<std::string, std::optional<int64_t>>{"gone.mxf", 210},
                                       {"unreadable.mov", 210},
                                       {"movie.mov", std::nullopt}}) {
        const MappedProject project(trackText("V", itemText(name, "SOFFS 1") + itemText(name, "POSITION 4;SOFFS 5") +
                                                       itemText(name, "POSITION 8")),
                                    {}, folder.path());
        ASSERT_EQ(project.track("V").clips.size(), 3u) << name;
        const auto file = std::ranges::find(project.session.poolFiles, name,
                                            [](const ZelPoolFile& pooled) { return pooled.name.value_or(""); });
        ASSERT_NE(file, project.session.poolFiles.end()) << name;
        EXPECT_EQ(file->durationFrames, frames) << name;
    }
}

// Recordings of older sessions have names without an extension, and REAPER reads them by their source's kind.
TEST(Clips, AFileNamedWithoutAnExtensionPlaysWhenItsSourceIsAudio) {
    const MappedProject project(trackText("A", itemText("Audio 1_01") + itemText("5.1_20sec", "POSITION 2") +
                                                   itemText("Take.01", "POSITION 4") +
                                                   "<ITEM;LENGTH 2;<SOURCE VIDEO;FILE 'Movie';>;>;"));
    EXPECT_THAT(mapped(project.track("A").clips, [](const ZelNestedClip& clip) { return *clip.sourceFile; }),
                ElementsAre("Audio 1_01", "5.1_20sec", "Take.01"));
    EXPECT_THAT(project.entries("Item skipped"), ElementsAre(HasSubstr("'Movie'")));
}

// A looped clip keeps where its item lies between samples, so that its repeats are rounded from there.
TEST(Clips, ALoopedClipKeepsTheFractionOfASampleThatItsPlaceRounds) {
    const struct Case {
        std::string lines;
        std::optional<double> phase;
    } cases[] = {
        {"LOOP 1;POSITION 0.777777", 0.296},
        {"LOOP 1;POSITION 1;SOFFS 0.0100001", -0.0048},
        {"LOOP 1;POSITION 0.777777;SOFFS -0.5", 0.296},
        {"LOOP 1;POSITION 1", std::nullopt},
        {"LOOP 0;POSITION 0.777777", std::nullopt},
    };
    for (const Case& test : cases) {
        const MappedProject project(trackText("A", itemText("a.wav", test.lines)));
        const std::optional<double> phase = project.track("A").clips.at(0).extras->loopPhase.toOptional();
        ASSERT_EQ(phase.has_value(), test.phase.has_value()) << test.lines;
        EXPECT_NEAR(phase.value_or(0), test.phase.value_or(0), 1e-6) << test.lines;
    }
}

// The clip of a take that starts before its file starts where the file's first sample plays, with what of the item's
// fade-in and gain plays from there; a take whose file starts only after its item ends plays nothing.
TEST(Clips, ATakeThatStartsBeforeItsFileStartsAtItsFirstSample) {
    const MappedProject project(trackText(
        "A", "BEAT 1;" +
                 itemText("early.wav", "POSITION 1;SOFFS -0.5;FADEIN 1 1;FADEOUT 1 0.5;<VOLENV;PT 0 1;PT 1.5 0.5;>") +
                 itemText("fast.wav", "POSITION 4;SOFFS -0.5;PLAYRATE 2") +
                 itemText("silent.wav", "POSITION 8;SOFFS -3")));
    const auto& clips = project.track("A").clips;
    ASSERT_THAT(clips, ElementsAre(named("early"), named("fast")));
    EXPECT_THAT(std::tie(clips[0].start, clips[0].end, clips[0].sourceIn, clips[0].extras->tickPosition),
                FieldsAre(72000, 144000, 0, 2880000));
    EXPECT_THAT(clips[0].fades,
                ElementsAre(testing::Field(&ZelFade::duration, 24000), testing::Field(&ZelFade::duration, 24000)));
    EXPECT_THAT(*clips[0].gainBreakpoints,
                ElementsAre(FieldsAre(0, DoubleNear(-1.58, 0.01), 0), FieldsAre(48000, DoubleNear(-6.02, 0.01), 0),
                            FieldsAre(72000, DoubleNear(-6.02, 0.01), 0)));
    // The offset counts in the file's time, which plays twice as fast.
    EXPECT_EQ(clips[1].start, 204000);
    EXPECT_THAT(project.entries("Start offset"),
                ElementsAre(HasSubstr("the clip starts that much into the item"), HasSubstr("0.250s before its file")));
    EXPECT_THAT(project.entries("Item skipped"), ElementsAre(AllOf(HasSubstr("'silent'"), HasSubstr("plays silence"))));
    // The clip's fade-in starts from silence, where REAPER's is half its way through.
    EXPECT_THAT(project.entries("Fade past audio"),
                ElementsAre(HasSubstr("@ 00:00:01: Fade-in of 1.000s starts 0.500s before the take's audio "
                                      "does, where the item plays silence — the clip fades in from silence over the "
                                      "0.500s of it that play audio, where REAPER's fade is 50% of its way through as "
                                      "the audio starts")));
}

// A take that starts at or past the end of its file plays silence, unless it loops: it then plays the repeat of the
// file that it starts in. A looped section that starts past the end repeats nothing but silence.
TEST(Clips, ATakeThatStartsPastTheEndOfItsFilePlaysSilenceUnlessItLoops) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "a.wav", {.frames = 48000});
    const std::string section = "<ITEM;POSITION 4;LENGTH 2;NAME section;<SOURCE SECTION;LENGTH 0.5;STARTPOS 1.2;" +
                                sourceText("a.wav") + ">;>;";
    const MappedProject project(trackText("A", itemText("a.wav", "LOOP 0;SOFFS 1;NAME once") +
                                                   itemText("a.wav", "POSITION 2;SOFFS 2.5;NAME looped") + section +
                                                   itemText("a.wav", "POSITION 6;LOOP 0;SOFFS 0.5;NAME inside")),
                                {}, folder.path());
    const auto& clips = project.track("A").clips;
    ASSERT_THAT(clips, ElementsAre(named("looped"), named("inside")));
    // The one that starts inside its file plays to the file's end.
    EXPECT_THAT(layout(project.track("A")), ElementsAre("96000-192000 from 24000", "288000-312000 from 24000"));
    EXPECT_THAT(project.entries("Item skipped"),
                ElementsAre(HasSubstr("'once' @ 00:00:00: Item dropped — it starts 1.000s into 'a.wav', which ends "
                                      "at 1.000s, so it plays silence"),
                            AllOf(HasSubstr("'section'"), HasSubstr("starts 1.200s into 'a.wav'"))));
    EXPECT_THAT(project.entries("Start offset"), ElementsAre(HasSubstr("the clip starts 0.500s in")));
}

// A section that plays once ends where the section does: the item plays silence after it, and what of its fade-out lies
// there is lost with it.
TEST(Clips, ASectionThatPlaysOnceEndsWithTheSection) {
    const auto section = [](const std::string& lines) {
        return "<ITEM;LENGTH 2;LOOP 0;" + lines + ";<SOURCE SECTION;LENGTH 0.5;STARTPOS 0.5;" + sourceText("a.wav") +
               ">;>;";
    };
    const MappedProject project(trackText(
        "A", section("FADEOUT 1 1.6") + section("POSITION 3;SOFFS 0.25") + section("POSITION 6;SOFFS 0.6;NAME late")));
    EXPECT_THAT(layout(project.track("A")),
                ElementsAre("0-24000 from 24000 +fade_out 4800", "144000-156000 from 36000"));
    EXPECT_THAT(project.entries("Item skipped"),
                ElementsAre(HasSubstr("'late' @ 00:00:06: Item dropped — it starts 1.100s into 'a.wav', where the "
                                      "section that it plays has ended at 1.000s, so it plays silence")));
}

// A take that plays its file once plays silence from the file's end on, where its clip ends, also when its section goes
// on past that end: what of its fade-out lies in the silence is lost with it, and a fade-in that runs on into the
// silence is named. A looped take is left to repeat.
TEST(Clips, ATakeThatPlaysOnceEndsWithItsFile) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "a.wav", {.frames = 48000});
    const std::string section =
        "<ITEM;POSITION 10;LENGTH 3;LOOP 0;FADEOUT 1 2.8;<SOURCE SECTION;LENGTH 2;STARTPOS 0.5;" + sourceText("a.wav") +
        ">;>;";
    const MappedProject project(
        trackText("A", itemText("a.wav", "LENGTH 4;LOOP 0;FADEIN 1 0.3;FADEOUT 1 1") +
                           itemText("a.wav", "POSITION 5;LENGTH 4;LOOP 0;SOFFS 0.5;FADEIN 1 3;NAME slow") + section +
                           itemText("a.wav", "POSITION 14;LENGTH 4;FADEOUT 1 1")),
        {}, folder.path());
    EXPECT_THAT(layout(project.track("A")),
                ElementsAre("0-48000 from 0 +fade_in 14400", "240000-264000 from 24000 +fade_in 24000",
                            "480000-504000 from 24000 +fade_out 14400", "672000-864000 from 0 +fade_out 48000"));
    EXPECT_THAT(project.entries("Fade past audio"),
                ElementsAre(HasSubstr("'slow' @ 00:00:05: Fade-in of 3.000s runs on 2.500s past the end of the "
                                      "take's audio, where the item plays silence — the clip fades in over the 0.500s "
                                      "of audio"),
                            HasSubstr("@ 00:00:10: Fade-out of 2.800s runs on 2.500s past the end of the take's audio, "
                                      "where the item plays silence — the clip fades out to silence over the 0.300s "
                                      "of it that play audio, where REAPER's fade is 11% of its way through as the "
                                      "audio ends")));
}

// A lossy file's length is only estimated before it is decoded, so its clip keeps its item's length until the decode
// tells where the audio ends; a WAV file's header tells that at once.
TEST(Clips, ALossyFileIsNotCutAtItsEstimatedLength) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("ffprobe");
    const TemporaryDirectory folder;
    test::writeTone(folder / "tone.mp3", 48000);
    test::writeWav(folder / "tone.wav", {.frames = 4800});
    const MappedProject project(
        trackText("A", itemText("tone.mp3", "LOOP 0") + itemText("tone.wav", "POSITION 4;LOOP 0")), {}, folder.path());
    EXPECT_THAT(layout(project.track("A")), ElementsAre("0-96000 from 0", "192000-196800 from 0"));
}

// Every take of an item that plays all its takes sounds in REAPER, where a clip plays one: the others that have a
// source are named.
TEST(Clips, AnItemThatPlaysAllItsTakesIsNamed) {
    const std::string other = "TAKE;" + sourceText("b.wav");
    const struct Case {
        std::string lines;
        std::vector<Matcher<std::string>> entries;
    } cases[] = {
        {"ALLTAKES 1;" + other + other,
         {"[All takes play] track 'A' / clip 'a' @ 00:00:00: Item plays its 3 takes at once (Play all takes) — a Pro "
          "Tools clip plays one, so only the active take sounds and 2 others are silent; explode the takes to tracks "
          "of their own in Reaper before convert"}},
        {"ALLTAKES 0;" + other, {}},
        {"ALLTAKES 1;TAKE NULL", {}},
        {"ALLTAKES 1;TAKE NULL SEL;" + other, {HasSubstr("the active take sounds and 2 others are silent")}},
    };
    for (const auto& [lines, entries] : cases) {
        for (const bool playlists : {true, false}) {
            const MappedProject project(trackText("A", itemText("a.wav", lines)), {.playlistsFromTakes = playlists});
            EXPECT_THAT(project.entries("All takes play"), ElementsAreArray(entries)) << lines;
        }
    }
    // The takes of a MIDI item hold their notes in place of a file.
    const std::string midiTake = "<SOURCE MIDI;E 0 90 3c 60;E 960 80 3c 00;>;";
    const auto allTakes = [&](int all) {
        return MappedProject(
                   trackText("Keys", fmt::format("<ITEM;LENGTH 2;ALLTAKES {};{}TAKE;{}>;", all, midiTake, midiTake)))
            .entries("All takes play");
    };
    EXPECT_THAT(allTakes(1), ElementsAre(HasSubstr("only the active take sounds and 1 other is silent")));
    EXPECT_THAT(allTakes(0), IsEmpty());
}

// The session plays a channel that the file lacks from its last one, and says so.
TEST(Clips, AChannelModeThatPicksChannelsTheFileLacksIsNamed) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "2.wav", {.channelValues = {1, 2}});
    const MappedProject project(
        trackText("A", itemText("2.wav", "CHANMODE 4") + itemText("2.wav", "POSITION 2;CHANMODE 5") +
                           itemText("2.wav", "POSITION 4;CHANMODE 68") + itemText("2.wav", "POSITION 6;CHANMODE 69") +
                           itemText("gone.wav", "POSITION 8;CHANMODE 9")),
        {}, folder.path());
    EXPECT_THAT(project.entries("CHANMODE"),
                ElementsAre(HasSubstr("@ 00:00:02: Channel 3 (CHANMODE 5) is not in its 2-channel file — the clip "
                                      "plays the file's last channel in its place"),
                            HasSubstr("Channels 2–3 (CHANMODE 68) are not both in its 2-channel file — the clip plays "
                                      "the file's last channel in place of the one it lacks"),
                            HasSubstr("Channels 3–4 (CHANMODE 69) are not in its 2-channel file — the clip plays the "
                                      "file's last channel in place of both")));
}

TEST(Clips, EveryDroppedItemIsNamed) {
    const MappedProject project(trackText("A", itemText("loop.rex") + itemText("far.wav", "POSITION 1e300") +
                                                   itemText("nan.wav", "LENGTH nan") +
                                                   "<ITEM;LENGTH 2;NAME 'Note';<NOTES;|text;>;>;"));
    EXPECT_EQ(project.report.clipCount, 0);
    EXPECT_THAT(project.session.poolFiles, IsEmpty());
    EXPECT_THAT(project.entries("Item skipped"),
                ElementsAre(HasSubstr("loop.rex"), HasSubstr("'far'"), HasSubstr("'nan'"),
                            AllOf(HasSubstr("'Note'"), HasSubstr("plays no media file"))));
}

// Neighbouring items mostly play one file, and what each file's name says is told for each item all the same.
TEST(Clips, ATrackOfAudioAndVideoItemsCountsEachWhateverFollowsIt) {
    std::string items;
    int position = 0;
    for (const std::string file : {"a.wav", "v.mov", "v.mov", "a.wav", "V.MP4", "x.rex", "x.rex", "b.aif"}) {
        items += itemText(file, fmt::format("POSITION {}", position += 2));
    }
    const MappedProject project(trackText("A", items));
    EXPECT_THAT(project.entries("Mixed audio + video"), ElementsAre(HasSubstr("3 video items and 5 audio items")));
    EXPECT_EQ(project.track("A").kind, ZelTrackKind::audio);
    EXPECT_THAT(project.entries("Item skipped"), ElementsAre(HasSubstr("x.rex"), HasSubstr("x.rex")));
    EXPECT_EQ(project.report.clipCount, 6);
}

// A Pro Tools track that plays MIDI holds no audio: the audio items of such a track go to a track beside it.
TEST(Clips, AudioItemsOfATrackThatPlaysMIDIGoToAnAudioTrackBesideIt) {
    const MappedProject project(trackText("Keys", "VOLPAN 0.5 0;" +
                                                      midiItemText("E 0 90 3c 60;E 480 80 3c 00", "POSITION 4") +
                                                      itemText("a.wav") + itemText("b.wav", "POSITION 6;LENGTH 3")) +
                                trackText("Keys_Audio"));
    EXPECT_THAT(mapped(project.session.tracks,
                       [](const ZelTrack& track) { return track.name + " " + std::string(track.kindText()); }),
                ElementsAre("MASTER routing_folder", "Keys MIDI", "Keys_Audio audio", "Keys_Audio.1 audio"));
    EXPECT_THAT(project.track("Keys").commonExtras->midiClips, testing::SizeIs(1));
    EXPECT_THAT(layout(project.track("Keys_Audio")), ElementsAre("0-96000 from 0", "288000-432000 from 0"));
    EXPECT_EQ(project.track("Keys_Audio").commonExtras->output, "MASTER Bus");
    EXPECT_THAT(project.entries("Audio beside MIDI"),
                ElementsAre(HasSubstr("carries 2 audio items — emitted as a sibling audio track 'Keys_Audio'")));
    EXPECT_THAT(project.entries("Item skipped"), IsEmpty());
}

// REAPER plays the sound of a video on its track, which a Pro Tools video track cannot: it goes to an audio track
// beside it, from a file of its own in the pool; a video without sound adds nothing, and one whose sound cannot be told
// is named.
TEST(Clips, TheSoundOfAVideoPlaysOnAnAudioTrackBesideIt) {
    if (!findExecutable("ffmpeg") || !findExecutable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const TemporaryDirectory folder;
    const auto video = [&](const std::string& name, bool withSound) {
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=d=1:s=64x48:r=25"};
        if (withSound) appendAll(arguments, {"-f", "lavfi", "-i", "sine=d=1:r=48000", "-ac", "2", "-c:a", "pcm_s16le"});
        appendAll(arguments, {"-c:v", "mjpeg", folder / name});
        ASSERT_TRUE(runProcess(arguments).succeeded()) << name;
    };
    video("cam.mov", true);
    video("mute.mov", false);
    const std::string items = itemText("cam.mov", "POSITION 1;VOLPAN 0.5 0") + itemText("mute.mov", "POSITION 4");
    const MappedProject project(trackText("Picture", items), {}, folder.path());
    EXPECT_THAT(mapped(project.session.tracks,
                       [](const ZelTrack& track) { return track.name + " " + std::string(track.kindText()); }),
                ElementsAre("MASTER routing_folder", "Picture video", "Picture_Audio audio"));
    EXPECT_THAT(project.track("Picture").clips, SizeIs(2));
    const ZelTrack& sound = project.track("Picture_Audio");
    EXPECT_EQ(sound.format, "stereo");
    ASSERT_THAT(layout(sound), ElementsAre("48000-144000 from 0"));
    EXPECT_THAT(sound.clips[0].gainDB, Optional(DoubleNear(-6.02, 0.01)));
    EXPECT_THAT(project.session.poolFiles,
                ElementsAre(FieldsAre(folder / "cam.mov", "cam.mov", _, _, false, false, _, _, _),
                            FieldsAre(folder / "mute.mov", "mute.mov", _, _, false, false, _, _, _),
                            FieldsAre(folder / "cam.mov", "cam", _, Optional(2), false, true, _, _, _)));
    EXPECT_THAT(project.entries("Video sound"),
                ElementsAre(HasSubstr("plays the sound of 1 video item — carried as audio clips on a sibling audio "
                                      "track 'Picture_Audio'")));

    // A file that no run has looked into yet.
    video("unseen.mov", true);
    const TemporaryDirectory noTools;
    const test::ScopedVariable path("PATH", noTools.path());
    const MappedProject blind(trackText("Picture", itemText("unseen.mov", "POSITION 1")), {}, folder.path());
    EXPECT_THAT(blind.entries("Video sound"),
                ElementsAre("[Video sound] track 'Picture' / clip 'unseen.mov' @ 00:00:01: The sound of the video, if "
                            "it has any, is not carried — ffprobe is not installed, so its audio streams cannot be "
                            "read. Install ffmpeg."));
}

TEST(Formats, FollowTheFilesThenTheReceivesThenTheTrack) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "1.wav");
    test::writeWav(folder / "6.wav", {.channelValues = {1, 2, 3, 4, 5, 6}});
    const std::pair<std::string, std::string> cases[] = {
        {itemText("6.wav"), "5.1"},
        {itemText("6.wav", "CHANMODE 70"), "stereo"},
        {itemText("6.wav", "CHANMODE 4"), "mono"},
        {itemText("1.wav", "CHANMODE 67"), "mono"},
        {"NCHAN 8;" + itemText("gone.wav") + itemText("1.wav"), "7.1"},
        {"PANMODE 3", "mono"},
        {"PANMODE 3;AUXRECV 9 0 1 0 0 0 0 0 0;AUXRECV 9 0 1 0 0 0 0 0 2", "stereo"},
        {"AUXRECV 9 0 1 0 0 0 0 0 6144", "5.1"},
    };
    for (const auto& [lines, format] : cases) {
        EXPECT_EQ(MappedProject(trackText("A", lines), {}, folder.path()).track("A").format, format) << lines;
    }

    const MappedProject mixed(trackText("G", itemText("1.wav") + itemText("6.wav")), {}, folder.path());
    EXPECT_THAT(mixed.outputs(), ElementsAre("MASTER>CR", "G_5.1>MASTER Bus", "G_mono>MASTER Bus.Stereo"));
    EXPECT_THAT(mixed.track("G_mono").clips, ElementsAre(named("1")));
    // The report names the tracks as they are written.
    EXPECT_THAT(mixed.entries("Mixed-format track"), ElementsAre(HasSubstr("2 PT tracks ('G_5.1' …)")));
}

// A take that does not play gives its track a format only where it goes to a playlist of its own: a track whose takes
// stay in their items, or whose lanes carry the comping, keeps its name and has no empty track of the take's format.
TEST(Formats, ATakeThatDoesNotPlaySplitsItsTrackOnlyWhereItHasAPlaylist) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "1.wav");
    test::writeWav(folder / "6.wav", {.channelValues = {1, 2, 3, 4, 5, 6}});
    const std::string takes = itemText("1.wav", "TAKE;" + sourceText("6.wav"));
    const struct Case {
        std::string lines;
        bool playlistsFromTakes;
        std::vector<std::string> tracks;
    } cases[] = {
        {takes, true, {"MASTER:5.1", "G_5.1:5.1", "G_mono:mono"}},
        {takes, false, {"MASTER:stereo", "G:mono"}},
        {"FREEMODE 2;LANENAME G Alt;" + takes + itemText("1.wav", "YPOS 0.5 0.5"), true, {"MASTER:stereo", "G:mono"}},
    };
    for (const Case& test : cases) {
        const MappedProject project(trackText("G", test.lines), {.playlistsFromTakes = test.playlistsFromTakes},
                                    folder.path());
        EXPECT_THAT(
            mapped(project.session.tracks, [](const ZelTrack& track) { return track.name + ":" + track.format; }),
            ElementsAreArray(test.tracks))
            << test.lines << " " << test.playlistsFromTakes;
    }
}

/// FLAC copies of WAV files of those channel counts, which only ffprobe reads; false when ffmpeg cannot make them.
bool writeFlacFiles(const TemporaryDirectory& folder, std::initializer_list<int> channelCounts) {
    for (const int channels : channelCounts) {
        const std::string wav = test::writeWav(folder / fmt::format("{}.wav", channels),
                                               {.channelValues = std::vector<int32_t>(channels, 1)});
        const auto made = runProcess({"ffmpeg", "-v", "error", "-i", wav, folder / fmt::format("{}.flac", channels)});
        if (!made.succeeded()) return false;
    }
    return true;
}

TEST(Formats, FilesThatOnlyFFprobeReadsAreProbedTogetherYetEachGivesItsOwnTracks) {
    if (!findExecutable("ffmpeg") || !findExecutable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const TemporaryDirectory folder;
    ASSERT_TRUE(writeFlacFiles(folder, {1, 2, 6}));
    // Spelled twice, and as a take that does not play, whose file still decides the track's formats.
    const MappedProject project(trackText("Six", itemText("6.flac")) + trackText("One", itemText("1.flac")) +
                                    trackText("Two", itemText("./2.flac")) + trackText("Again", itemText("2.flac")) +
                                    trackText("Takes", itemText("1.flac", "TAKE;" + sourceText("6.flac"))),
                                {}, folder.path());
    EXPECT_THAT(mapped(project.session.tracks, [](const ZelTrack& track) { return track.name + ":" + track.format; }),
                ElementsAre("MASTER:5.1", "Six:5.1", "One:mono", "Two:stereo", "Again:stereo", "Takes_5.1:5.1",
                            "Takes_mono:mono"));
    EXPECT_THAT(project.entries("Audio probe"), IsEmpty());
}

TEST(Formats, WithoutFFprobeTheReportSaysSoOnceAndTheTrackKeepsItsOwnFormat) {
    const TemporaryDirectory folder;
    if (!findExecutable("ffmpeg") || !writeFlacFiles(folder, {6})) GTEST_SKIP() << "ffmpeg is not installed";
    const TemporaryDirectory noTools;
    const test::ScopedVariable path("PATH", noTools.path());
    const MappedProject project(
        trackText("A", itemText("6.flac")) + trackText("B", itemText("6.wav")) + trackText("C", itemText("6.flac")), {},
        folder.path());
    EXPECT_THAT(project.entries("Audio probe"), ElementsAre(HasSubstr("ffprobe was not found")));
    EXPECT_EQ(project.track("A").format, "stereo");
    EXPECT_EQ(project.track("B").format, "5.1");
}

TEST(SampleRate, FilesOverrideOnlyAnUnforced44100) {
    const TemporaryDirectory folder;
    test::writeWav(folder / "a.wav");
    const struct {
        int stated;
        std::optional<int64_t> forced;
        int64_t rate;
        size_t entries;
    } cases[] = {{44100, {}, 48000, 1},
                 {44100, 44100, 44100, 1},
                 {96000, {}, 96000, 1},
                 {48000, {}, 48000, 0},
                 {0, {}, 48000, 1}};
    for (const auto& [stated, forced, rate, entries] : cases) {
        const MappedProject project(
            "SAMPLERATE " + std::to_string(stated) + ";" + trackText("A", itemText("a.wav") + itemText("a.wav")), {},
            folder.path(), forced);
        EXPECT_EQ(project.session.sampleRate, rate);
        EXPECT_EQ(project.track("A").clips.at(0).end, 2 * rate);
        EXPECT_THAT(project.entries("Sample rate"), SizeIs(entries));
    }
}

TEST(Playlists, ComeFromFixedLanes) {
    const std::string text = trackText("G", "FREEMODE 2;LANENAME A B C;LANESOLO 2;" + itemText("a.wav", "YPOS 0 0.25") +
                                                itemText("b.wav", "YPOS 0.25 0.25"));
    const MappedProject on(text);
    EXPECT_THAT(on.track("G").clips, ElementsAre(named("b")));
    EXPECT_THAT(on.track("G").extras->playlists,
                ElementsAre(FieldsAre("G.A", ElementsAre(named("a"))), FieldsAre("G.C", IsEmpty())));

    const MappedProject off(text, {.playlistsFromLanes = false});
    EXPECT_THAT(off.track("G").extras->playlists, IsEmpty());
    EXPECT_THAT(off.entries("Playlists off"), ElementsAre(HasSubstr("1 clip on")));
    EXPECT_THAT(on.entries("Soloed lanes"), IsEmpty());

    // Every soloed lane plays in REAPER; those past the first that hold clips are named.
    const std::string soloed = "FREEMODE 2;LANENAME A B C;" + itemText("a.wav", "YPOS 0 0.25") +
                               itemText("b.wav", "YPOS 0.25 0.25") + itemText("c.wav", "YPOS 0.5 0.25");
    EXPECT_THAT(MappedProject(trackText("G", "LANESOLO 7;" + soloed)).entries("Soloed lanes"),
                ElementsAre("[Soloed lanes] track 'G': Lanes 'G.B', 'G.C' are soloed beside 'A', so they play in "
                            "Reaper too — a Pro Tools track plays one playlist, so only 'A' plays and they are kept as "
                            "playlists; comp the lanes into one in Reaper before convert"));
    EXPECT_THAT(
        MappedProject(trackText("G", "LANESOLO 5;" + soloed), {.playlistsFromLanes = false}).entries("Soloed lanes"),
        ElementsAre(HasSubstr("Lane 'G.C' is soloed beside 'A', so it plays in Reaper too — a Pro Tools "
                              "track plays one playlist, so only 'A' plays and it is dropped")));

    EXPECT_THAT(
        MappedProject(trackText("G", "FREEMODE 2;LANENAME A B;ITEMLANES 99999999999")).track("G").extras->playlists,
        SizeIs(31));
}

// A freely positioned item that overlaps another takes a playlist of its own, past those of the takes; what only the
// playing take keeps, such as its envelope and rate, stays with it.
TEST(Playlists, ComeFromTakes) {
    const std::string takes = itemText("a.wav", "TAKE SEL;PLAYRATE 2;<VOLENV;PT 0 0.5;PT 1 1;>;" + sourceText("b.wav") +
                                                    "TAKE;" + sourceText("c.wav"));
    const std::string text = trackText("G", "FREEMODE 1;" + takes + itemText("free.wav", "POSITION 5;YPOS 0.5 0.5") +
                                                itemText("layer.wav", "POSITION 1;YPOS 0.5 0.5")) +
                             trackText("Take 1");
    const MappedProject on(text);
    const ZelTrack& track = on.track("G");
    EXPECT_THAT(track.clips, ElementsAre(named("b"), named("free")));
    EXPECT_THAT(track.extras->playlists, ElementsAre(FieldsAre("Take 1.1", ElementsAre(named("a"))),
                                                     FieldsAre("Take 3", ElementsAre(named("c"))),
                                                     FieldsAre("Lane 4", ElementsAre(named("layer")))));
    EXPECT_THAT(std::tie(track.clips.at(0).playRate, track.clips.at(0).gainBreakpoints),
                FieldsAre(2, Optional(SizeIs(3))));
    for (const ZelPlaylist& playlist : track.extras->playlists) {
        EXPECT_THAT(std::tie(playlist.clips.at(0).playRate, playlist.clips.at(0).gainBreakpoints),
                    FieldsAre(1, std::nullopt));
    }
    EXPECT_THAT(on.entries("Free item positioning"), ElementsAre(HasSubstr("a playlist of its own")));

    const MappedProject off(text, {.playlistsFromTakes = false}, "/p");
    EXPECT_THAT(off.track("G").clips.at(0).extras->takes, SizeIs(2));
    EXPECT_THAT(off.session.audioAbsPaths, ElementsAre(Pair("a.wav", "/p/a.wav"), Pair("c.wav", "/p/c.wav")));
}

// A take that does not play has a speed, a pitch, envelopes, effects and a section of its own, as the one that plays
// does: on its playlist it keeps what a clip carries of them, and what it cannot carry is named, as for the take that
// plays, where it was placed at the speed of its file and without its envelope under no word.
TEST(Playlists, ATakeThatDoesNotPlayKeepsWhatItDoesOrIsNamed) {
    const struct Case {
        const char* take;      ///< The lines of the second take, which does not play.
        const char* category;  ///< Of the entry that names what the clip does not carry; empty where none does.
        const char* named;
    } cases[] = {
        {"PLAYRATE 2 1", "PLAYRATE", "PLAYRATE 2 (preserve pitch) dropped"},
        {"PLAYRATE 1 0 3", "Pitch offset", "Pitch offset +3.00 semitones dropped"},
        {"SM 0 0 + 1 1.5", "Stretch markers", "Stretch markers dropped"},
        {"<PANENV;PT 0 0.5 0;>", "Take envelope", "Take pan envelope (PANENV, 1 point) dropped"},
        {"<TAKEFX;>", "Item FX", "Item-level FX dropped"},
        {"<VOLENV;PT 0 0.5 0;PT 1 1 0;>", "", ""},
    };
    for (const Case& test : cases) {
        const std::string second = std::string("TAKE;NAME other;") + test.take + ";" + sourceText("b.wav");
        const MappedProject project(trackText("A", itemText("a.wav", second)));
        const ZelTrack& track = project.track("A");
        ASSERT_THAT(track.extras->playlists, ElementsAre(FieldsAre("Take 2", ElementsAre(named("other")))))
            << test.take;
        const ZelNestedClip& other = track.extras->playlists.at(0).clips.at(0);
        if (*test.category != 0) {
            EXPECT_THAT(project.entries(test.category),
                        ElementsAre(AllOf(HasSubstr("clip 'other'"), HasSubstr(test.named))))
                << test.take;
        } else {
            EXPECT_THAT(other.gainBreakpoints, Optional(SizeIs(3))) << test.take;
        }
        EXPECT_EQ(track.clips.at(0).gainBreakpoints, std::nullopt) << test.take;
    }
    // A take that plays a section of its file once ends with the section, as the take that plays does.
    const std::string section = "TAKE;NAME other;<SOURCE SECTION;LENGTH 0.5;STARTPOS 1;" + sourceText("b.wav") + ">;";
    const MappedProject sections(trackText("A", itemText("a.wav", "LOOP 0;" + section)));
    EXPECT_THAT(sections.track("A").extras->playlists.at(0).clips,
                ElementsAre(AllOf(named("other"), testing::Field(&ZelNestedClip::sourceIn, 48000),
                                  testing::Field(&ZelNestedClip::end, 24000))));
    // A take of MIDI has no playlist of audio to go to.
    const MappedProject midi(trackText(
        "A",
        itemText("a.wav", "TAKE;NAME notes;<SOURCE MIDI;E 0 90 3c 60;E 960 80 3c 00;>;TAKE;" + sourceText("b.wav"))));
    EXPECT_THAT(midi.entries("Item skipped"),
                ElementsAre(AllOf(HasSubstr("clip 'notes'"), HasSubstr("MIDI take dropped"))));
    EXPECT_THAT(midi.track("A").extras->playlists, ElementsAre(FieldsAre("Take 3", ElementsAre(named("b")))));
}

// Each overlapping layer takes the first lane where it overlaps nothing, whatever the order of the items; clips that
// only touch share one.
TEST(Playlists, LayersTakeTheFirstFreeLane) {
    const std::string layers[][2] = {{"a", "POSITION 4"},
                                     {"b", "POSITION 0;LENGTH 4"},
                                     {"c", "POSITION 1;LENGTH 1"},
                                     {"d", "POSITION 5.5;LENGTH 3"},
                                     {"e", "POSITION 1.5;LENGTH 5"},
                                     {"f", "POSITION 2;LENGTH 3.5"},
                                     {"g", "POSITION 3;LENGTH 0.5"}};
    std::string items = itemText("x.wav", "POSITION 100;TAKE;" + sourceText("y.wav"));
    for (const auto& [file, lines] : layers) items += itemText(std::string(file) + ".wav", lines);
    const MappedProject project(trackText("G", "FREEMODE 1;" + items));
    const ZelTrack& track = project.track("G");
    EXPECT_THAT(track.clips, ElementsAre(named("b"), named("a"), named("x")));
    EXPECT_THAT(track.extras->playlists,
                UnorderedElementsAre(FieldsAre("Take 2", ElementsAre(named("y"))),
                                     FieldsAre("Lane 3", ElementsAre(named("c"), named("f"), named("d"))),
                                     FieldsAre("Lane 4", ElementsAre(named("e"))),
                                     FieldsAre("Lane 5", ElementsAre(named("g")))));
}

TEST(MIDI, PooledCopiesOnOtherTracksPlayTheirOwnWindow) {
    const MappedProject project(
        trackText("Copy", "MUTESOLO 1;" + midiItemText("POOLEDEVTS {P}", "POSITION 1;LENGTH 0.5;SOFFS 0.5 1")) +
        trackText("Keys", "FREEMODE 2;LANENAME 1 2;" +
                              midiItemText("HASDATA 1 480 QN;POOLEDEVTS {P};E 0 b0 07 01;E 720 90 3c 60;E 0 b0 07 02;"
                                           "E 960 80 3c 00",
                                           "YPOS 0.5 0.5")));
    const ZelTrack& copy = project.track("Copy");
    EXPECT_THAT(copy.commonExtras->midiClips,
                ElementsAre(ZelMIDIClip{
                    "MIDI", 1920000, 960000, false, {{480000, 60, 480000, 96, 0}}, {{2, 7, 0, {{480000, 2}}}}}));
    EXPECT_THAT(copy.extras->mute, Optional(ElementsAre(MutePoint{0, true})));
    EXPECT_THAT(project.track("Keys").commonExtras->midiPlaylists, ElementsAre(FieldsAre("Keys.2", SizeIs(1))));
}

// A looped item plays its source again from where the source ends, to the item's end; one played once, or a pooled
// copy of it, plays what it reaches of it.
TEST(MIDI, ALoopedItemRepeatsItsNotesToItsEnd) {
    // Four quarters at 120 bpm, with a controller on its first tick.
    const std::string pattern =
        "E 0 b0 07 05;E 0 90 3c 60;E 960 80 3c 00;E 0 90 3e 60;E 960 80 3e 00;E 0 90 40 60;"
        "E 960 80 40 00;E 0 90 41 60;E 960 80 41 00;E 0 b0 7b 00";
    constexpr int64_t quarter = 960000;
    const struct Case {
        std::string lines;
        size_t notes;
        int64_t firstTick;
        int64_t lastTick;
        size_t controls;
    } cases[] = {
        {"LOOP 1;LENGTH 8", 16, 0, 15 * quarter, 4},
        {"LOOP 0;LENGTH 8", 4, 0, 3 * quarter, 1},
        // An offset into the source starts each repeat that much earlier, and one past its end wraps round.
        {"LOOP 1;LENGTH 8;SOFFS 0 1", 16, 0, 15 * quarter, 4},
        {"LOOP 1;LENGTH 8;SOFFS 0 4.5", 16, quarter / 2, 15 * quarter + quarter / 2, 4},
        {"LOOP 1;LENGTH 1", 2, 0, quarter, 1},
    };
    for (const Case& test : cases) {
        const MappedProject project(
            trackText("Keys", midiItemText("HASDATA 1 960 QN;POOLEDEVTS {P};" + pattern, "POSITION 0;" + test.lines)) +
            trackText("Copy", midiItemText("POOLEDEVTS {P}", "POSITION 0;" + test.lines)));
        for (const char* name : {"Keys", "Copy"}) {
            const std::vector<ZelMIDIClip>& clips = project.track(name).commonExtras->midiClips;
            ASSERT_THAT(clips, SizeIs(1)) << test.lines;
            const std::vector<ZelMIDINote>& notes = clips[0].notes;
            ASSERT_THAT(notes, SizeIs(test.notes)) << test.lines << " " << name;
            EXPECT_EQ(notes.front().startTick, test.firstTick) << test.lines;
            EXPECT_EQ(notes.back().startTick, test.lastTick) << test.lines;
            EXPECT_TRUE(std::ranges::is_sorted(notes, {}, &ZelMIDINote::startTick)) << test.lines;
            EXPECT_THAT(clips[0].controllers,
                        ElementsAre(testing::Field(&ZelMIDIController::breakpoints, SizeIs(test.controls))))
                << test.lines;
        }
    }
    // A source that ends a half note after its last note: an offset into that silence starts the item with the rest of
    // it, and the repeats follow it; played once, the item ignores such an offset.
    const std::string tail = "HASDATA 1 960 QN;E 0 90 3c 60;E 960 80 3c 00;E 0 90 3e 60;E 960 80 3e 00;E 1920 b0 7b 00";
    const auto startsOf = [&](const std::string& lines) {
        const MappedProject project(trackText("Keys", midiItemText(tail, "POSITION 0;" + lines)));
        std::vector<int64_t> starts;
        for (const ZelMIDINote& note : project.track("Keys").commonExtras->midiClips.at(0).notes)
            starts.push_back(note.startTick);
        return starts;
    };
    EXPECT_THAT(startsOf("LOOP 1;LENGTH 2;SOFFS 0 3"), ElementsAre(quarter, 2 * quarter));
    EXPECT_THAT(startsOf("LOOP 1;LENGTH 0.25;SOFFS 0 3"), IsEmpty());
    EXPECT_THAT(startsOf("LOOP 0;LENGTH 2;SOFFS 0 3"), ElementsAre(0, quarter));
    // An item that repeats its source more often than a clip does is named with where it ends.
    for (const auto& [position, end] : {std::pair("0", "3600.000s"), std::pair("10", "3610.000s")}) {
        EXPECT_THAT(
            MappedProject(trackText("Keys", midiItemText("E 0 90 3c 60;E 1 80 3c 00;E 0 b0 7b 00",
                                                         fmt::format("LOOP 1;POSITION {};LENGTH 3600", position))))
                .entries("MIDI loop"),
            ElementsAre(
                HasSubstr(std::string("repeated 4096 times, where REAPER repeats it to the item's end at ") + end)))
            << position;
    }
}

// A take that starts into a source that chases its controllers, as REAPER writes its sources, sends at its start what
// each of them holds there: a sustain pedal held down, a program or a bend chosen before it still hold in the clip.
TEST(MIDI, ATakeThatStartsIntoASourceThatChasesItsControllersStartsWithWhatTheyHoldThere) {
    // CC64 down, up and down again, a program and a bend before the first quarter; a volume on it.
    const std::string events =
        "HASDATA 1 960 QN;E 0 b0 40 7f;E 100 c0 05 00;E 100 b0 40 00;E 100 e0 00 50;E 100 b0 40 7f;E 560 b0 07 64;"
        "E 40 90 3c 60;E 960 80 3c 00;E 920 b0 7b 00";
    const std::vector<std::string> held = {"2:64 0=127", "3:0 0=5", "1:0 0=2048", "2:7 0=100"};
    const struct Case {
        std::string chase;
        std::string item;
        std::vector<std::string> lanes;  ///< "type:number tick=value ...", in ticks of the source.
    } cases[] = {
        {"CHASE_CC_TAKEOFFS 1", "SOFFS 0 1", held},
        {"CHASE_CC_TAKEOFFS 0", "SOFFS 0 1", {"2:7 0=100"}},
        {"", "SOFFS 0 1", {"2:7 0=100"}},
        // A looped take that starts a repeat further on holds the same there.
        {"CHASE_CC_TAKEOFFS 1", "LOOP 1;LENGTH 0.5;SOFFS 0 4", held},
        // One that starts at the source's start has nothing to chase.
        {"CHASE_CC_TAKEOFFS 1", "SOFFS 0 0", {"2:64 0=127 200=0 400=127", "3:0 100=5", "1:0 300=2048", "2:7 960=100"}},
    };
    const auto lanesOf = [](const ZelMIDIClip& clip) {
        return mapped(clip.controllers, [](const ZelMIDIController& lane) {
            std::string text = fmt::format("{}:{}", lane.ctrlType, lane.ctrlNum);
            for (const MIDIBreakpoint& point : lane.breakpoints) {
                text += fmt::format(" {}={}", point.tick / 1000, point.value);
            }
            return text;
        });
    };
    for (const Case& test : cases) {
        const std::string source = events + (test.chase.empty() ? "" : ";" + test.chase) + ";POOLEDEVTS {P}";
        const MappedProject project(
            trackText("Keys", midiItemText(source, "POSITION 0;LENGTH 1;LOOP 0;" + test.item)) +
            trackText("Copy", midiItemText("POOLEDEVTS {P}", "POSITION 0;LENGTH 1;LOOP 0;" + test.item)));
        for (const char* name : {"Keys", "Copy"}) {
            const ZelMIDIClip& clip = project.track(name).commonExtras->midiClips.at(0);
            EXPECT_EQ(lanesOf(clip), test.lanes) << test.chase << " " << test.item << " " << name;
            EXPECT_THAT(clip.notes, SizeIs(1)) << test.chase << " " << test.item << " " << name;
        }
    }
}

// What a clip holds no place for, polyphonic aftertouch and system-exclusive events, is named; text events and muted
// events, which REAPER does not play, are not.
TEST(MIDI, EventsThatNoClipCarriesAreNamed) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"E 0 a0 3c 40;E 10 a0 3c 20", {"2 polyphonic aftertouch events of the MIDI source not carried"}},
        {"<X 0 0;8H4QAQHwAA==;>", {"1 system-exclusive event of the MIDI source not carried"}},
        {"E 0 a1 3c 40;<X 0 0;/wEFaGVsbG8=;>;X 0 0 8H4QAQHwAA==",
         {"1 polyphonic aftertouch event and 1 system-exclusive event of the MIDI source not carried"}},
        // A text event, here the name "hello", plays nothing.
        {"<X 0 0 0 0 3 \"hello\";/wEFaGVsbG8=;>", {}},
        {"Em 0 90 3e 60;Em 10 80 3e 00;Em 0 a0 3c 40;Xm 0 0 8H4QAQHwAA==", {}},
    };
    for (const auto& [events, named] : cases) {
        const MappedProject project(
            trackText("Keys", midiItemText("E 0 90 3c 60;" + events + ";E 960 80 3c 00;E 0 b0 7b 00", "LOOP 0")));
        std::vector<testing::Matcher<const std::string&>> lines;
        for (const std::string& line : named) lines.push_back(HasSubstr(line));
        EXPECT_THAT(project.entries("MIDI events"), ElementsAreArray(lines)) << events;
        EXPECT_THAT(project.track("Keys").commonExtras->midiClips.at(0).notes, SizeIs(1)) << events;
    }
}

// A take that plays a MIDI file holds no events in the project, and its clip none of the file's notes: it is named,
// where events of the project's own, those of a pooled copy among them, are carried without a word.
TEST(MIDI, ATakeThatPlaysAMIDIFileIsNamed) {
    const struct Case {
        std::string source;
        size_t notes;
        std::vector<std::string> named;
    } cases[] = {
        {"HASDATA 1 960 QN;E 0 90 3c 60;E 960 80 3c 00;E 0 b0 7b 00", 1, {}},
        {"POOLEDEVTS {P}", 1, {}},
        {"FILE 'Drums.mid'", 0, {"@ 00:00:04: MIDI file 'Drums.mid' not read — the clip holds none of its notes"}},
        {"FILE \"C:\\Takes\\Bass line.mid\" 1", 0, {"MIDI file 'Bass line.mid' not read"}},
    };
    for (const Case& test : cases) {
        const MappedProject project(
            trackText("Keys", midiItemText("POOLEDEVTS {P};E 0 90 3c 60;E 960 80 3c 00", "NAME Pool") +
                                  midiItemText(test.source, "POSITION 4;LOOP 0;NAME Take")));
        const ZelMIDIClip& clip = project.track("Keys").commonExtras->midiClips.at(1);
        EXPECT_THAT(clip.notes, SizeIs(test.notes)) << test.source;
        std::vector<testing::Matcher<const std::string&>> lines;
        for (const std::string& line : test.named)
            lines.push_back(AllOf(HasSubstr("'Keys' / clip 'Take'"), HasSubstr(line)));
        EXPECT_THAT(project.entries("MIDI file"), ElementsAreArray(lines)) << test.source;
    }
}

// Each channel that a controller is sent on keeps its own lane, which a REAPER source plays on that channel.
TEST(MIDI, AControllerOnTwoChannelsHasALaneOnEach) {
    const MappedProject project(trackText(
        "Keys",
        midiItemText("E 0 b0 40 7f;E 480 b1 40 7f;E 480 b0 40 00;E 0 b1 07 64;E 480 b1 40 00;E 0 b0 7b 00", "LOOP 0")));
    EXPECT_THAT(project.track("Keys").commonExtras->midiClips.at(0).controllers,
                ElementsAre(ZelMIDIController{2, 64, 0, {{0, 127}, {960000, 0}}},
                            ZelMIDIController{2, 64, 1, {{480000, 127}, {1440000, 0}}},
                            ZelMIDIController{2, 7, 1, {{960000, 100}}}));
}

// What a take does that its clip does not carry is named for an item of MIDI as for one of audio, and so is a MIDI
// source that keeps a tempo of its own which differs from the project's.
TEST(MIDI, WhatATakeDoesThatNoClipCarriesIsNamedAsForAudio) {
    const struct Case {
        std::string lines;
        std::string category;
        std::string says;
    } cases[] = {
        {"PLAYRATE 2 1", "PLAYRATE", "PLAYRATE 2 (preserve pitch) dropped"},
        {"<TAKEFX;<JS delay;>;>", "Item FX", "Item-level FX dropped"},
        {"<PANENV;PT 0 -0.5 0;>", "Take envelope", "Take pan envelope (PANENV, 1 point) dropped"},
    };
    for (const Case& test : cases) {
        const MappedProject project(trackText("A", itemText("a.wav", test.lines)) +
                                    trackText("Keys", midiItemText("E 0 90 3c 60;E 960 80 3c 00", test.lines)));
        EXPECT_THAT(project.entries(test.category),
                    ElementsAre(AllOf(HasSubstr("track 'A'"), HasSubstr(test.says)),
                                AllOf(HasSubstr("track 'Keys' / clip 'MIDI'"), HasSubstr(test.says))))
            << test.lines;
    }
    const auto ownTempo = [](const std::string& line) {
        return MappedProject(trackText("Keys", midiItemText("E 0 90 3c 60;E 960 80 3c 00;" + line)))
            .entries("MIDI tempo");
    };
    EXPECT_THAT(ownTempo("IGNTEMPO 1 90 4 4"),
                ElementsAre(HasSubstr("MIDI source ignores the project tempo and plays at 90 BPM")));
    EXPECT_THAT(ownTempo("IGNTEMPO 1 120 4 4"), IsEmpty());
    EXPECT_THAT(ownTempo("IGNTEMPO 0 90 4 4"), IsEmpty());
}

// The takes that an item does not play are named for an item of MIDI as for one of audio whose takes become no
// playlists; those of MIDI never do, and the clip plays the active take's notes.
TEST(MIDI, TheTakesThatAnItemDoesNotPlayAreNamedAsForAudio) {
    const auto midiTake = [](int pitch) {
        return fmt::format("<SOURCE MIDI;E 0 90 {:02x} 60;E 960 80 {:02x} 00;>;", pitch, pitch);
    };
    for (const int takes : {1, 2, 3}) {
        std::string audio = "<ITEM;LENGTH 2;LOOP 0;" + sourceText("a0.wav");
        std::string midi = "<ITEM;LENGTH 2;LOOP 0;" + midiTake(60);
        for (int take = 1; take < takes; ++take) {
            const std::string line = take == 1 ? "TAKE SEL;" : "TAKE;";
            audio += line + sourceText(fmt::format("a{}.wav", take));
            midi += line + midiTake(60 + take);
        }
        const auto keptOn = [&](const std::string& track) {
            return AllOf(HasSubstr("track '" + track + "'"),
                         HasSubstr(fmt::format("{} takes — active take kept", takes)));
        };
        const auto midiKept = AllOf(keptOn("Keys"), HasSubstr("the others are not carried"));
        for (const bool playlists : {true, false}) {
            const MappedProject project(trackText("A", audio + ">;") + trackText("Keys", midi + ">;"),
                                        {.playlistsFromTakes = playlists});
            if (takes == 1) {
                EXPECT_THAT(project.entries("Multi-take"), IsEmpty());
            } else if (playlists) {
                EXPECT_THAT(project.entries("Multi-take"), ElementsAre(midiKept)) << takes;
            } else {
                EXPECT_THAT(project.entries("Multi-take"), ElementsAre(keptOn("A"), midiKept)) << takes;
            }
            EXPECT_THAT(project.track("Keys").commonExtras->midiClips.at(0).notes,
                        ElementsAre(testing::Field(&ZelMIDINote::pitch, takes == 1 ? 60 : 61)))
                << takes;
        }
    }
}

// REAPER plays every one of stacked MIDI items, a playlist only the one on top; those that touch or are muted lose
// nothing.
TEST(MIDI, ItemsUnderOthersAreNamedOnceForTheirTrack) {
    std::string stacked;
    for (int part = 1; part <= 3; ++part)
        stacked += midiItemText("E 0 90 3c 60", fmt::format("POSITION 1;NAME P{}", part));
    const MappedProject project(trackText("Stack", stacked + midiItemText({}, "POSITION 2.5;NAME Late")) +
                                trackText("Apart", midiItemText({}, "POSITION 0") +
                                                       midiItemText({}, "POSITION 2;MUTE 1") +
                                                       midiItemText({}, "POSITION 2.5")));
    EXPECT_THAT(project.track("Stack").commonExtras->midiClips, SizeIs(4));
    EXPECT_THAT(project.entries("Hidden MIDI"),
                ElementsAre(AllOf(HasSubstr("track 'Stack': 3 MIDI items lie wholly or partly under others"),
                                  EndsWith("'P1' @ 1.000s under 'P2' @ 1.000s; 'P2' @ 1.000s under 'P3' @ 1.000s; "
                                           "'P3' @ 1.000s under 'Late' @ 2.500s"))));
}

}  // namespace
}  // namespace quorvel::rpp::map
