/*
 * Runs the media stage on small generated files in a temporary folder and checks three things:
 * which audio each clip ends up playing, which files exist afterwards and which messages were
 * reported. A clip refers to its pool entry by name, and the stage may change both, so the tests
 * follow clip to pool entry to samples instead of trusting paths. The earlier tests go through
 * materializeAudio, which copies, merges or converts files; the later ones call
 * probeMediaAndExpandLoops directly, which cuts clips to their media and splits loops into tiles.
 * The report accumulates over calls, so a test that runs the stage repeatedly has to clear it or
 * expect the older messages too.
 */
#include "media/audio_pipeline.hpp"

#include <filesystem>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "support/paths.hpp"

namespace quorvel::test {
namespace {

using namespace RPPAudioPipeline;
using testing::ElementsAre;
using testing::HasSubstr;
using Envelope = std::vector<PTXClipGainPoint>;

// Holds one session with one track, which the helpers fill and the stage changes in place.
class MediaStage : public testing::Test {
protected:
    /// Adds a pool entry, and a clip that plays it to the one mono track and to its playlist.
    void add(const std::string& path, const std::string& name) {
        // The name, not the path, is what ties a clip to this entry, so two entries of one test
        // need different names even where their file names are equal.
        spec.poolFiles.push_back({.path = path, .name = name});
        track.clips.push_back({.sourceFile = name, .end = 10});
        // The playlist is rebuilt from all the clips so far, so after each call it equals the
        // track's own list and a test can check that the stage treats both alike.
        track.playlists = {{"alternate", track.clips}};
    }

    // The value written to the single channel works as the file's fingerprint: heard() returns it
    // whatever the file has been renamed to or merged into.
    void addWav(const std::string& relativePath, const std::string& name, int32_t value, int64_t frames = 4800,
                int64_t sampleRate = 48000) {
        add(writeWav(folder / relativePath, {.channelValues = {value}, .frames = frames, .sampleRate = sampleRate}),
            name);
    }

    // The tests that expect plain WAV files to be copied pass true for standalone; videos are
    // copied and other formats converted with false as well.
    void materialize(bool standalone) { materializeAudio(spec, {folder / "out", standalone, true}, report); }

    // Looks the entry up by display name. A clip without an entry gives the end position, which
    // at() turns into an exception, so a broken link fails the test instead of reading past the
    // pool.
    const ZelPoolFile& fileOf(const PTXClipSpec& clip) const {
        const auto found = std::ranges::find(spec.poolFiles, clip.sourceFile, &ZelPoolFile::displayName);
        return spec.poolFiles.at(found - spec.poolFiles.begin());
    }

    // Reads the sample value of the channel that each clip starts from, so two clips that share
    // one merged file still give different values.
    std::vector<int32_t> heard(const std::vector<PTXClipSpec>& clips) const {
        return mapped(clips, [&](auto& clip) { return readChannelValues(fileOf(clip).path).at(clip.chanSourceStart); });
    }

    std::vector<std::string> messages() const {
        return mapped(report.entries, [](auto& entry) { return entry.message; });
    }

    // Expected lists are in byte order, capitals first, which is why Uneven.R.wav comes before
    // foo_3.wav.
    std::vector<std::string> audioFiles() const { return listDirectory(folder / "out/Audio Files"); }

    TemporaryDirectory folder;
    PTXSessionSpec spec;
    // Refers to an element of spec, so spec has to stay declared ahead of it: members are
    // initialised in order of declaration.
    PTXTrackSpec& track = spec.tracks.emplace_back();
    RPPPreflightReport report;
};

// Names are compared without regard to case. Foo.wav keeps its name, the merged pair takes
// Foo_2.wav, and foo.wav, which collides with both Foo.wav and Foo_2.wav, becomes foo_3.wav.
TEST_F(MediaStage, EveryClipKeepsItsAudioWhenNamesCollide) {
    // The right side is added before the left, so the merge cannot rely on pool order to give each
    // clip its own channel.
    addWav("a/Foo.R.wav", "Foo.R", 1);
    addWav("a/Foo.L.wav", "Foo.L", 2);
    addWav("a/Foo.wav", "Foo", 3);
    addWav("b/foo.wav", "foo", 4);
    addWav("a/Uneven.L.wav", "Uneven.L", 5);
    // 9600 frames against the 4800 of its left side: a pair of unequal length is reported and
    // stays two mono files.
    addWav("a/Uneven.R.wav", "Uneven.R", 6, 9600);
    materialize(true);

    EXPECT_THAT(audioFiles(), ElementsAre("Foo.wav", "Foo_2.wav", "Uneven.L.wav", "Uneven.R.wav", "foo_3.wav"));
    EXPECT_THAT(heard(track.clips), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(heard(track.playlists[0].clips), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(messages(), ElementsAre("Merged 2 split-mono files 'Foo.{L,R}' → 'Audio Files/Foo_2.wav'",
                                        HasSubstr("differ in length"),
                                        "'foo.wav' is copied as 'Audio Files/foo_3.wav', as another file of this "
                                        "conversion is copied as 'Audio Files/foo.wav'."));
    // Copied and merged files alike must be marked as the conversion's own and carry a nonzero
    // material ID.
    for (const ZelPoolFile& file : spec.poolFiles) {
        EXPECT_TRUE(file.isOurOwnFile && readAudioInfo(file.path).materialID1) << file.path;
    }
}

// The output folder is a link to the source folder, so writing Audio Files/Foo.wav would replace
// the source of 'Kick'. Both the merged pair and other/Foo.wav would naturally take that name.
TEST_F(MediaStage, NeverWritesOverASourceBehindALinkedFolder) {
    addWav("media/Foo.wav", "Kick", 1);
    addWav("media/Foo.L.wav", "Foo.L", 2);
    addWav("media/Foo.R.wav", "Foo.R", 3);
    addWav("other/Foo.wav", "other", 4);
    // The parent has to exist before the link can be created in it.
    createDirectories(folder / "out");
    std::filesystem::create_directory_symlink(folder / "media", folder / "out/Audio Files");
    const Bytes original = readFile(folder / "media/Foo.wav");

    // Names the entries whose sources lie in the target folder once the link is followed; 'other'
    // lies elsewhere and is not listed.
    EXPECT_THAT(conflictingPoolFiles(spec, folder / "out", "Audio Files"), ElementsAre("Kick", "Foo.L", "Foo.R"));
    materialize(true);
    EXPECT_EQ(readFile(folder / "media/Foo.wav"), original);
    // A source that already lies in the target folder is used where it is and must not be marked
    // as a file of the conversion.
    EXPECT_FALSE(spec.poolFiles[0].isOurOwnFile);
    EXPECT_THAT(heard(track.clips), ElementsAre(1, 2, 3, 4));
}

TEST_F(MediaStage, ReportsWhatItCannotUseAndWritesNothing) {
    // These five files are never created. The message names three of them and counts the remaining
    // 5 - 3 = 2.
    for (const std::string name : {"a", "b", "c", "d", "e"}) add(folder / (name + ".wav"), name);
    // This file exists but has no readable header, so it is reported apart from the missing ones.
    writeFileAtomically(folder / "x.caf", "caff........");
    add(folder / "x.caf", "moved");
    materialize(false);
    EXPECT_THAT(messages(), ElementsAre(testing::EndsWith(": a.wav, b.wav, c.wav (and 2 more)"),
                                        HasSubstr("Could not read header of 'x.caf'"),
                                        HasSubstr("1 file holds no audio that can be read")));
    // With nothing usable in the pool, not even the output folder may be created.
    EXPECT_FALSE(fileExists(folder / "out"));
}

TEST_F(MediaStage, ConvertsThroughTheRealTools) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("wvunpack");
    // The leading dash could be taken for an option and the colon for a protocol prefix if the
    // bare name reached ffmpeg.
    add(writeTone(folder / "-a:b.mp3", 48000), "mp3");
    add(writeTone(folder / "x.flac", 44100), "flac");
    // Shares its stem with x.flac, so both would become x_sr48.wav; the later one in the pool gets
    // x_sr48_2.wav.
    add(writeTone(folder / "x.ogg", 44100), "ogg");
    add(writeTone(folder / "y.wv", 48000), "wv");
    add(writeTone(folder / "z.wv", 96000, {"-sample_fmt", "fltp"}), "float wv");
    add(writeTone(folder / "w.wav", 44100, {"-c:a", "pcm_s24le", "-ac", "6"}), "wav");
    // Plain text under an .mp3 name makes the conversion fail, so seven entries give only six
    // files.
    writeFileAtomically(folder / "bad.mp3", "no audio");
    add(folder / "bad.mp3", "bad");
    materialize(false);

    // Messages come in pool order. Lossy sources become 32-bit float whatever their rate, while
    // the others keep their sample format: 16-bit, float and 24-bit.
    EXPECT_THAT(
        messages(),
        ElementsAre("'-a:b.mp3' → 'Audio Files/-a:b_pt.wav' (transcoded mp3 → wav (32f, as a lossy decode may peak "
                    "above full scale, native SR/depth kept))",
                    "'x.flac' → 'Audio Files/x_sr48.wav' (resampled →48000 Hz + transcoded flac → wav (16-bit))",
                    AllOf(HasSubstr("x_sr48_2.wav"), HasSubstr("(32f, as a lossy")), HasSubstr("(16-bit, native"),
                    HasSubstr("(32f)"), HasSubstr("(24-bit)"),
                    HasSubstr("transcode failed on 'bad.mp3' — ffmpeg failed")));
    EXPECT_EQ(audioFiles().size(), 6U);
    // The seventh clip is left out, as its file could not be converted.
    for (const PTXClipSpec& clip : std::span(track.playlists[0].clips).first(6)) {
        const PTXAudioFileInfo info = readAudioInfo(fileOf(clip).path);
        EXPECT_EQ(info.sampleRate, 48000) << info.name;
        // 4800 frames are a tenth of a second at 48000 Hz. The tolerance is needed because lossy
        // codecs and resampling need not keep the exact length.
        EXPECT_NEAR(info.frameCount, 4800, 200) << info.name;
    }
    // Six low bits set, one for each of the six channels, so the speaker layout survives the
    // conversion.
    EXPECT_EQ(readAudioInfo(spec.poolFiles[5].path).channelMask, 0x3FU);
}

// A square wave at full scale overshoots once resampled, which 24-bit samples would clip; a quieter one does not.
TEST_F(MediaStage, AResampledFileThatPeaksAboveFullScaleIsWrittenAsFloat) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    const auto square = [&](const std::string& name, const std::string& level) {
        // The expression flips sign every 10 samples, a period of 20. Its commas are escaped
        // because a bare comma would separate filters in ffmpeg's filter syntax.
        runTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                 "aevalsrc=" + level + "*if(lt(mod(n\\,20)\\,10)\\,1\\,-1):s=44100:d=0.1", "-c:a", "pcm_s24le",
                 "file:" + (folder / name)});
        add(folder / name, fileStem(name));
    };
    square("loud.wav", "1");
    square("quiet.wav", "0.5");
    materialize(false);
    EXPECT_THAT(messages(),
                ElementsAre("'loud.wav' → 'Audio Files/loud_sr48.wav' (resampled →48000 Hz + transcoded wav → wav "
                            "(32f, as the resampled audio peaks above full scale))",
                            HasSubstr("'quiet.wav' → 'Audio Files/quiet_sr48.wav' (resampled →48000 Hz + transcoded "
                                      "wav → wav (24-bit))")));
    // The peak decides the depth: both sources are 24-bit, and only the loud one turns into 32-bit
    // float.
    EXPECT_THAT(mapped(spec.poolFiles, [](const ZelPoolFile& file) { return readAudioInfo(file.path).bitDepth; }),
                ElementsAre(32, 24));
}

TEST_F(MediaStage, CopiesBesideTheConversionsAndNamesEachFileAsAfterThem) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    addWav("a/slow.wav", "slow", 1);
    // The only entry at another rate: it is converted while the three others are copied, so its
    // name must not depend on which work finishes first.
    add(writeWav(folder / "b/slow.wav", {.channelValues = {2}, .sampleRate = 44100}), "slow.1");
    addWav("a/fast.wav", "fast", 3);
    addWav("b/fast.wav", "fast.1", 4);
    materialize(true);
    // The copies of one name take theirs in pool order, and the conversion its own beside them.
    EXPECT_THAT(audioFiles(), ElementsAre("fast.wav", "fast_2.wav", "slow.wav", "slow_sr48.wav"));
    // The second value is left out, since resampling need not keep the sample value exactly; that
    // clip is checked by its file name below.
    const std::vector<int32_t> values = heard(track.clips);
    EXPECT_THAT(std::vector<int32_t>({values[0], values[2], values[3]}), ElementsAre(1, 3, 4));
    EXPECT_EQ(lastPathComponent(fileOf(track.clips[1]).path), "slow_sr48.wav");
    for (const ZelPoolFile& file : spec.poolFiles) {
        EXPECT_TRUE(file.isOurOwnFile && file.isStamped && readAudioInfo(file.path).materialID1) << file.path;
    }
}

// What a file that is linked as it is plays at the session's rate, on every road that the stage serves.
TEST_F(MediaStage, NamesAMissingToolAndTheSpeedOfWhatItLeavesAsItIs) {
    // The temporary folder holds no programs, so as the whole search path it hides any tool that
    // is installed.
    const ScopedVariable path("PATH", folder.path());
    // Played at 48000 Hz, this file runs about 1.09 times too fast, and the 96000 Hz one at half
    // speed.
    add(writeWav(folder / "a.wav", {.sampleRate = 44100}), "a");
    add(writeWav(folder / "b.wav", {.sampleRate = 96000}), "b");
    materialize(false);
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("ffprobe is not installed"),
                            HasSubstr("transcode failed on 'a.wav' — ffmpeg is not installed (it is part of the ffmpeg "
                                      "package). Linking original, which the session plays faster and at another "
                                      "pitch."),
                            HasSubstr("transcode failed on 'b.wav' — ffmpeg is not installed (it is part of the ffmpeg "
                                      "package). Linking original, which the session plays slower and at another "
                                      "pitch.")));
    EXPECT_EQ(spec.poolFiles[0].path, folder / "a.wav");
}

TEST_F(MediaStage, KeepsVideosOfOneNameApartAndReusesItsCopies) {
    // WAV data under a .mov name: videos are copied without being decoded, so heard() can still
    // identify the copies.
    addWav("a/Cut.mov", "Cut.mov", 1);
    addWav("b/Cut.mov", "Cut.1.mov", 2);
    // The stage rewrites the pool to point at its copies, so a repeated conversion needs the
    // original entries back.
    const std::vector<ZelPoolFile> pool = spec.poolFiles;
    materialize(false);
    EXPECT_THAT(heard(track.clips), ElementsAre(1, 2));
    EXPECT_EQ(track.clips[1].sourceFile, "Cut_2.mov");

    // Only the pool is restored. The second clip still asks for Cut_2.mov, the name from the first
    // run, and finds it again only if its video gets the same copy name.
    spec.poolFiles = pool;
    materialize(false);
    // Two lines after two runs: the report was not cleared, so the second run reused both copies
    // without adding a message.
    EXPECT_THAT(messages(), ElementsAre("'Cut.mov' → 'Video Files/Cut.mov'", "'Cut.mov' → 'Video Files/Cut_2.mov'"));

    // A source that has changed since is copied again, even at the same size, beside the copy that an older session
    // may play; the other copy is still its source's.
    const Bytes older = readFile(folder / "out/Video Files/Cut.mov");
    writeWav(folder / "a/Cut.mov", {.channelValues = {3}});
    spec.poolFiles = pool;
    report = {};
    materialize(false);
    EXPECT_THAT(messages(), ElementsAre("'Cut.mov' → 'Video Files/Cut_3.mov'",
                                        "'Video Files/Cut.mov' is another session's file and stays as it is — this "
                                        "one's is 'Video Files/Cut_3.mov'.",
                                        "'Video Files/Cut.mov' is another session's file and stays as it is — this "
                                        "one's is 'Video Files/Cut_2.mov'."));
    EXPECT_THAT(heard(track.clips), ElementsAre(3, 2));
    // The outdated copy must keep its bytes, as an older session may still play it.
    EXPECT_EQ(readFile(folder / "out/Video Files/Cut.mov"), older);
}

TEST_F(MediaStage, FitsClipsToTheirMedia) {
    addWav("a.wav", "a", 1, 1000);
    // One frame at 48 frames per second is 1000 samples at 48000 Hz. The file itself does not
    // exist, so the clip is cut to that length but not repeated.
    spec.poolFiles.push_back({.path = folder / "v.mov", .durationFrames = 1});
    spec.frameRate = "48";
    using Spans = std::vector<std::array<int64_t, 3>>;
    // Each case gives source, loop, source start, clip end and the expected tiles as start, end
    // and source start. In the first, 1000 - 250 = 750 samples are left before the file ends, then
    // a full repeat runs to 1750 and the last is cut at 2500. A source start of 2250 wraps to 250
    // and gives the same tiles. A source without a pool entry has no known length, so its clip
    // stays whole.
    const std::tuple<const char*, bool, int64_t, int64_t, Spans> cases[] = {
        {"a", true, 250, 2500, {{0, 750, 250}, {750, 1750, 0}, {1750, 2500, 0}}},
        {"a", false, 250, 2500, {{0, 750, 250}}},
        // A sample past the file is rounding; two are a repeat, however short.
        {"a", true, 0, 1001, {{0, 1000, 0}}},
        {"a", true, 0, 1002, {{0, 1000, 0}, {1000, 1002, 0}}},
        {"a", true, 0, 1043, {{0, 1000, 0}, {1000, 1043, 0}}},
        // One that starts at its file's end plays it again from its start, and without a loop, nothing.
        {"a", true, 1000, 2500, {{0, 1000, 0}, {1000, 2000, 0}, {2000, 2500, 0}}},
        {"a", true, 2250, 2500, {{0, 750, 250}, {750, 1750, 0}, {1750, 2500, 0}}},
        {"a", false, 1000, 2500, {}},
        {"v.mov", true, 0, 2500, {{0, 1000, 0}}},
        {"unknown", true, 0, 2500, {{0, 2500, 0}}},
    };
    for (const auto& [source, loop, sourceIn, end, expected] : cases) {
        track.clips = {{.sourceFile = source, .end = end, .sourceIn = sourceIn, .loop = loop}};
        probeMediaAndExpandLoops(spec, report);
        EXPECT_EQ(mapped(track.clips,
                         [](auto& clip) {
                             return std::array{clip.start, clip.end, clip.sourceIn};
                         }),
                  expected);
    }
    // A loop without a practical end must stop at the tile limit and say so, instead of filling
    // memory.
    track.clips = {{.sourceFile = "a", .end = INT64_MAX, .loop = true}};
    probeMediaAndExpandLoops(spec, report);
    EXPECT_THAT(messages().back(), HasSubstr("Loop cut after 4096 tiles"));
}

// A clip that plays once and is cut where its file ends loses what of its fade-out lay in the silence after that, and
// its fade-in keeps a sample short of what is left: fades that touch make Pro Tools drop the clip.
TEST_F(MediaStage, AClipCutWhereItsFileEndsKeepsFadesThatFit) {
    addWav("a.wav", "a", 1, 1000);
    const auto fadesOf = [&](int64_t end, int64_t fadeOut) {
        track.clips = {{.sourceFile = "a", .end = end, .fades = {{PTXFadeType::in, 300}, {PTXFadeType::out, fadeOut}}}};
        probeMediaAndExpandLoops(spec, report);
        EXPECT_EQ(track.clips.at(0).end, std::min<int64_t>(end, 1000));
        return mapped(track.clips.at(0).fades,
                      [](const PTXFadeSpec& fade) { return std::pair(fade.type == PTXFadeType::in, fade.length); });
    };
    using Fades = std::vector<std::pair<bool, int64_t>>;
    // Cutting the clip from 4000 to 1000 takes 3000 samples off the fade-out: 3500 leaves 500,
    // while 2000 leaves nothing and the fade is dropped.
    EXPECT_EQ(fadesOf(4000, 3500), (Fades{{true, 300}, {false, 500}}));
    EXPECT_EQ(fadesOf(4000, 2000), (Fades{{true, 300}}));
    // The fade-out keeps 900 of 1000 samples. The fade-in gets the other 100 less one, 99, so that
    // the two do not touch.
    EXPECT_EQ(fadesOf(4000, 3900), (Fades{{true, 99}, {false, 900}}));
    // Here 6000 samples would be left, more than the clip holds, so the fade-out is limited to
    // 1000 and no room remains for the fade-in.
    EXPECT_EQ(fadesOf(4000, 9000), (Fades{{false, 1000}}));
    // A clip that ends with its file is not cut, so both fades stay as they are.
    EXPECT_EQ(fadesOf(1000, 600), (Fades{{true, 300}, {false, 600}}));
}

// A looped video repeats as REAPER repeats it, as its sound does beside it, where its length can be read; where it
// cannot, the clip is placed once and named, whatever length the file's entry states.
TEST_F(MediaStage, ALoopedVideoRepeatsWhereItsLengthIsKnown) {
    std::tie(spec.sampleRate, spec.frameRate, track.type) = std::tuple(48000, "25", ZelTrackKind::video);
    writeFileAtomically(folder / "movie.mov", movieOfSeconds(2));
    writeFileAtomically(folder / "unreadable.mov", "no movie");
    using Spans = std::vector<std::array<int64_t, 3>>;
    // The movie lasts 2 seconds, 96000 samples: 96000 - 24000 = 72000 for the first tile, then a
    // full one to 168000, then the rest.
    const struct {
        std::string file;
        Spans tiles;
        bool isNamedUnmeasured;
    } cases[] = {
        {"movie.mov", {{0, 72000, 24000}, {72000, 168000, 0}, {168000, 240000, 0}}, false},
        {"unreadable.mov", {{0, 240000, 24000}}, true},
        {"gone.mov", {{0, 240000, 24000}}, true},
    };
    for (const auto& [file, tiles, isNamedUnmeasured] : cases) {
        // 150 frames at 25 per second state 6 seconds, longer than any case needs. Had the stage
        // trusted this over the movie's real length, the first case would give a single tile.
        spec.poolFiles = {{.path = folder / file, .name = file, .durationFrames = 150}};
        track.clips = {{.sourceFile = file, .end = 240000, .sourceIn = 24000, .loop = true}};
        report = {};
        probeMediaAndExpandLoops(spec, report);
        EXPECT_EQ(mapped(track.clips,
                         [](auto& tile) {
                             return std::array{tile.start, tile.end, tile.sourceIn};
                         }),
                  tiles)
            << file;
        EXPECT_EQ(testing::Matches(testing::Contains(HasSubstr("placed once")))(messages()), isNamedUnmeasured) << file;
    }
}

// A loop with a fraction of a sample repeats where REAPER repeats it, never a whole number of samples apart: a section,
// and a whole file whose copy at the session's rate rounds its length.
TEST_F(MediaStage, LoopsRepeatOnTheSampleNearestToWhereTheyDo) {
    addWav("a.wav", "a", 1, 1000);
    const auto spans = [&](const PTXClipSpec& clip) {
        track.clips = {clip};
        probeMediaAndExpandLoops(spec, report);
        return mapped(track.clips, [](auto& tile) { return std::array{tile.start, tile.end, tile.sourceIn}; });
    };
    using Spans = std::vector<std::array<int64_t, 3>>;
    // The section repeats every 300.25 samples, so the starts 300.25, 600.5, 900.75 and 1201 round
    // to 300, 601, 901 and 1201, and tiles are 300 or 301 samples long.
    EXPECT_EQ(spans({.sourceFile = "a",
                     .end = 1300,
                     .sourceIn = 100,
                     .loop = true,
                     .loopSection = ZelLoopSection{100, 300, 300.25}}),
              (Spans{{0, 300, 100}, {300, 601, 100}, {601, 901, 100}, {901, 1201, 100}, {1201, 1300, 100}}));
    spec.poolFiles[0].exactLength = 999.5;
    EXPECT_EQ(spans({.sourceFile = "a", .end = 4000, .loop = true}),
              (Spans{{0, 1000, 0}, {1000, 1999, 0}, {1999, 2999, 0}, {2999, 3998, 0}, {3998, 4000, 0}}));
    // Thousands of repeats later, each one still starts within half a sample of where it does.
    spec.poolFiles[0].exactLength = 999.93;
    // The loop's origin is 7 - 250 = -243, where the source's first sample would lie. Every repeat
    // is rounded from there; adding a rounded length of 1000 each time would drift by about 210
    // samples over 3000 repeats. The 3001 tiles stay under the limit of 4096.
    const Spans tiles = spans({.sourceFile = "a", .start = 7, .end = 7 + 3'000'000, .sourceIn = 250, .loop = true});
    ASSERT_EQ(tiles.size(), 3001U);
    // Starts at the second tile, since the first begins at the clip's own start and not at a
    // repeat.
    for (size_t repeat = 1; repeat < tiles.size(); ++repeat) {
        EXPECT_NEAR(static_cast<double>(tiles[repeat][0]), 7 - 250 + static_cast<double>(repeat) * 999.93, 0.5);
        // Rounding must leave neither a gap nor an overlap between neighbours.
        EXPECT_EQ(tiles[repeat - 1][1], tiles[repeat][0]);
    }
    // An item off the sample grid repeats from where it lies, not from the sample that it starts on.
    for (const double phase : {0.49, -0.49, 0.3}) {
        // The phase shifts the origin before rounding, so it can move a repeat's start to the
        // neighbouring sample.
        const Spans placed = spans(
            {.sourceFile = "a", .start = 7, .end = 7 + 300'000, .sourceIn = 250, .loop = true, .loopPhase = phase});
        ASSERT_EQ(placed.size(), 301U);
        for (size_t repeat = 1; repeat < placed.size(); ++repeat) {
            EXPECT_NEAR(static_cast<double>(placed[repeat][0]), 7 - 250 + phase + static_cast<double>(repeat) * 999.93,
                        0.5)
                << phase;
        }
    }
}

// A repeat shorter than a millisecond under the end of a fade is left out, and the fade ends with the source.
TEST_F(MediaStage, AShortLastRepeatUnderAFadeIsLeftOutWithALine) {
    addWav("a.wav", "a", 1, 1000);
    // At this rate a millisecond is 48 samples, so the last repeat of 43 counts as short.
    spec.sampleRate = 48000;
    const auto ends = [&](int64_t end, std::vector<PTXFadeSpec> fades) {
        track.clips = {{.sourceFile = "a", .end = end, .fades = std::move(fades), .loop = true}};
        probeMediaAndExpandLoops(spec, report);
        return mapped(track.clips, [](auto& tile) { return tile.end; });
    };
    // The fade of 20 samples fits inside the last repeat, which is therefore kept.
    EXPECT_THAT(ends(1043, {{.type = PTXFadeType::out, .length = 20}}), ElementsAre(1000, 1043));
    // Has to be checked before the next call, which adds the line that is excluded here.
    EXPECT_THAT(messages(), testing::Each(Not(HasSubstr("left out"))));
    EXPECT_THAT(ends(1043, {{.type = PTXFadeType::out, .length = 200}}), ElementsAre(1000));
    // 200 - 43 = 157: the fade keeps its starting point and loses what lay on the dropped repeat.
    EXPECT_EQ(track.clips[0].fades.at(0).length, 157);
    EXPECT_THAT(messages().back(), HasSubstr("repeats its source for its last 43 samples, under the end of its fade"));
}

// One warning per track names every looped item that could not be tiled, with where it starts.
TEST_F(MediaStage, NamesTheLoopsOfUnmeasuredFilesOnceForEachTrack) {
    addWav("a.wav", "a", 1, 1000);
    const auto looped = [](const char* name, int64_t start) {
        return PTXClipSpec{.sourceFile = "gone", .start = start, .end = start + 96000, .name = name, .loop = true};
    };
    track.name = "Drums";
    // Four loops count for this track: these three and the one in its playlist. The unlooped clip
    // and the loop of the measured file do not.
    track.clips = {looped("Kick", 48000),
                   looped("Snare", 0),
                   looped("Kick", 5'400'000),
                   {.sourceFile = "gone", .end = 10},
                   {.sourceFile = "a", .end = 2500, .loop = true}};
    track.playlists = {{"alternate", {looped("Kick", 72)}}};
    // The fixture's track is not used after this, as growing a container can move the element that
    // a reference points to.
    PTXTrackSpec& bass = spec.tracks.emplace_back(PTXTrackSpec{{.name = "Bass"}});
    // Has no name of its own, so the warning falls back to its source file's name.
    bass.clips = {{.sourceFile = "gone.wav", .start = 24000, .end = 96000, .loop = true}};
    probeMediaAndExpandLoops(spec, report);

    std::vector<std::string> unexpanded;
    for (const auto& entry : report.entries) {
        if (entry.category == "Loop not expanded") unexpanded.push_back(entry.description());
    }
    EXPECT_THAT(unexpanded,
                ElementsAre(HasSubstr("track 'Drums': 4 looped items placed once — their file could not be measured"),
                            HasSubstr("track 'Bass': 1 looped item placed once — its file could not be measured")));
    // Positions are grouped by item name in the order met. At 48000 Hz, 5'400'000 samples are
    // 112.5 seconds, and 72 samples are 1.5 ms, shown cut to .001.
    EXPECT_THAT(unexpanded[0],
                HasSubstr("first: 'Kick' @ 00:00:01.000, 00:01:52.500, 00:00:00.001; 'Snare' @ 00:00:00.000"));
    EXPECT_THAT(unexpanded[1], HasSubstr("first: 'gone.wav' @ 00:00:00.500"));
}

TEST_F(MediaStage, TilesCarryFadesGainAndTicks) {
    addWav("a.wav", "a", 1, 1000);
    const PTXFadeSpec in{PTXFadeType::in, 5};
    const PTXFadeSpec out{PTXFadeType::out, 6};
    // Works on the playlist's clips, so this also shows that alternate playlists are expanded.
    std::vector<PTXClipSpec>& clips = track.playlists[0].clips;
    clips = {{.sourceFile = "a",
              .end = 1500,
              .sourceIn = 500,
              .tickPosition = 0,
              .fades = {{PTXFadeType::crossfade, 7}, out, in},
              .gain = Envelope{{500, -8}, {1500, 0}},
              .loop = true}};
    probeMediaAndExpandLoops(spec, report);

    ASSERT_EQ(clips.size(), 2U);
    // The first tile takes only the fade-in; the fades at the clip's end go to the last tile.
    EXPECT_THAT(clips[0].fades, ElementsAre(in));
    // The crossfade into the next clip lies within the last tile.
    EXPECT_THAT(clips[1].fades, ElementsAre(PTXFadeSpec{PTXFadeType::crossfade, 7}, out));
    // Gain points count in source samples from the clip's source start. The repeat falls at 1000,
    // halfway between -8 at 500 and 0 at 1500, so both tiles get a point of -4 there, and the
    // second tile's points count from 0 again.
    EXPECT_EQ(clips[0].gain, PTXClipGain(Envelope{{500, -8}, {1000, -4}}));
    EXPECT_EQ(clips[1].gain, PTXClipGain(Envelope{{0, -4}, {500, 0}, {1000, 0}}));
    // The second tile starts 500 samples into the clip, so its tick position has to move along
    // with it.
    EXPECT_EQ(clips[1].tickPosition, 20'000);
}

// Two loops that cross where the second starts a repeat short of its end: the crossfade lies on the tiles that meet
// there, and no longer than that first repeat plays.
TEST_F(MediaStage, ALoopCrossfadesIntoALoopWhereTheItemsMeet) {
    addWav("a.wav", "a", 1, 1000, 1000);
    // With 1000 samples a second, one sample is a millisecond, so the 400 samples read as 0.400s
    // in the message.
    spec.sampleRate = 1000;
    const PTXFadeSpec crossfade{.type = PTXFadeType::crossfade, .length = 400, .start = 2900};
    track.clips = {{.sourceFile = "a", .end = 3300, .fades = {crossfade}, .loop = true},
                   {.sourceFile = "a", .start = 2900, .end = 6000, .sourceIn = 900, .loop = true}};
    probeMediaAndExpandLoops(spec, report);
    using Span = std::array<int64_t, 3>;
    // The first loop's last repeat, 3000 to 3300, is gone. The second loop's first tile plays only
    // 2900 to 3000, so the tile that crosses into it ends at 2999, a sample before that.
    EXPECT_THAT(mapped(track.clips,
                       [](auto& clip) {
                           return Span{clip.start, clip.end, clip.sourceIn};
                       }),
                ElementsAre(Span{0, 1000, 0}, Span{1000, 2000, 0}, Span{2000, 2999, 0}, Span{2900, 3000, 900},
                            Span{3000, 4000, 0}, Span{4000, 5000, 0}, Span{5000, 6000, 0}));
    EXPECT_THAT(track.clips[2].fades,
                ElementsAre(PTXFadeSpec{.type = PTXFadeType::crossfade, .length = 99, .start = 2900}));
    // Shortened once to the tile and again to the repeat, the crossfade is named once, with its length in the end.
    EXPECT_THAT(messages(), testing::Contains(HasSubstr("crossfade into")).Times(1));
    EXPECT_THAT(messages(), testing::Contains(HasSubstr("the crossfade into 'a' is shortened from 0.400s to 0.099s")));
}

}  // namespace
}  // namespace quorvel::test
