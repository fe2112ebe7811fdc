/*
 * Checks what is found on disk before a conversion: where the media named by a Pro Tools session
 * or a Reaper project lie, which conversions a set of audio files needs, and which files could
 * replace those not found. Apart from the anomaly test, each test sets up a TemporaryDirectory,
 * runs the code on it and compares the resulting lists in order. Files are numbered from 1, and
 * that index ties found paths, missing entries and the relinker's candidates together.
 */
#include "media/fixtures.hpp"
#include "platform/atomic_file.hpp"
#include "preflight/relinker.hpp"
#include "ptx/read/file_metadata.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using namespace ::testing;
using test::writeWav;

TEST(Preflight, AProToolsSessionFindsWhatIsInItsFolders) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const auto parser = ptx::read::PTXParser::open(test::corpusPath("ptx/v2021.3-film.ptx"));
    const auto missing = runPTXPreflight(parser, folder / "Audio", {}).missing;
    ASSERT_GT(missing.size(), 100u);
    EXPECT_TRUE(missing.front().fileID);
    EXPECT_EQ(missing.back().kind, PTXMissingFileKind::video);

    // writeWav gets only a path here, so the identity that the session holds for this file plays
    // no part: both files are found by their names, the video too, though its content is a WAV.
    const std::string audio = writeWav(folder / ("Audio/" + missing.front().name));
    const std::string video = writeWav(folder / ("Video/" + missing.back().name));
    const auto result = runPTXPreflight(parser, folder / "Audio", folder / "Video");
    EXPECT_THAT(result.resolved, ElementsAre(Pair(1, audio), Pair(missing.back().index, video)));
    EXPECT_EQ(result.missing.size(), missing.size() - 2);
}

// Of the six files named, four are numbered. notes.txt takes no number, as its extension is
// neither audio nor video, and other/a.wav repeats the name a.wav, so the first place named
// stands. That makes a.wav 1, b.wav 2, c.OPUS 3 and d.mov 4.
TEST(Preflight, AReaperProjectListsEachNameOnce) {
    const TemporaryDirectory folder;
    std::string items;
    for (const std::string file : {"Audio\\a.wav", "notes.txt", "gone/b.wav", "other/a.wav", "c.OPUS", "d.mov"}) {
        items += "<ITEM\nLENGTH 2.5\n<SOURCE WAVE\nFILE " + file + "\n>\n>\n";
    }
    const std::string a = writeWav(folder / "Audio/a.wav");
    const std::string b = writeWav(folder / "b.wav");
    const auto result =
        runRPPPreflight(rpp::read::parse("<REAPER_PROJECT\n<TRACK\n" + items + ">\n>\n"), folder.path());
    // The backslash in the project's path is read as a folder separator, so a.wav lies where it is
    // named. b.wav is named in gone/ but lies in the root, so it is resolved and also reported as
    // found elsewhere.
    EXPECT_THAT(result.resolved, ElementsAre(Pair(1, a), Pair(2, b)));
    EXPECT_THAT(result.foundElsewhere, ElementsAre(Pair("b.wav", b)));
    // The length is the item's 2.5 s at 48000 samples a second: 2.5 × 48000 = 120000. The
    // extension is held in lower case, while the name keeps the project's spelling.
    EXPECT_THAT(result.missing, ElementsAre(PTXMissingFile{3, "c.OPUS", {}, ".opus", PTXMissingFileKind::audio, 120000},
                                            PTXMissingFile{4, "d.mov", {}, ".mov", PTXMissingFileKind::video, 120000}));
}

// The takes that do not play name files too, which their playlists play: each is looked for, whichever take plays.
TEST(Preflight, AReaperProjectLooksForTheFileOfEveryTake) {
    const TemporaryDirectory folder;
    const std::string a = writeWav(folder / "a.wav");
    const std::string c = writeWav(folder / "c.wav");
    const std::string item =
        "<ITEM\nLENGTH 2.5\n<SOURCE WAVE\nFILE a.wav\n>\nTAKE SEL\n<SOURCE WAVE\nFILE gone.wav\n>\n"
        "TAKE\n<SOURCE WAVE\nFILE other/c.wav\n>\n>\n";
    const auto result = runRPPPreflight(rpp::read::parse("<REAPER_PROJECT\n<TRACK\n" + item + ">\n>\n"), folder.path());
    EXPECT_THAT(result.resolved, ElementsAre(Pair(1, a), Pair(3, c)));
    EXPECT_THAT(result.foundElsewhere, ElementsAre(Pair("c.wav", c)));
    EXPECT_THAT(result.missing,
                ElementsAre(PTXMissingFile{2, "gone.wav", {}, ".wav", PTXMissingFileKind::audio, 120000}));
}

TEST(FileScanner, ListsGroupsInBothDirectionsAndConversionsForProTools) {
    const TemporaryDirectory folder;
    // Pad.R comes before Pad.L, yet the group reads (.L, .R); Lone.L has no partner and makes no
    // group. song.mp3 is only a path, never written: it is listed for transcoding by its extension
    // alone.
    const std::vector<std::string> files{
        writeWav(folder / "Pad.R.wav"), writeWav(folder / "Pad.L.wav"), writeWav(folder / "Lone.L.wav"),
        folder / "song.mp3",
        writeWav(folder / "Mix.L.wav", {.channelValues = {1, 2}, .sampleRate = 44100, .bitDepth = 16})};
    using enum PreflightFileCategoryID;
    // The sizes fit a 44-byte WAV header and 4800 frames: 44 + 4800 × 3 = 14444 for a 24-bit mono
    // file, twice that for the pair, and 44 + 4800 × 2 × 2 = 19244 for the 16-bit stereo Mix.L
    // below.
    const PreflightFileEntry group{mergeSplitMono, "Pad", 2, 48000, "WAV 24-bit PCM", "(.L, .R)", 2 * 14444};
    EXPECT_THAT(PreflightFileScanner::scan(files, false, 0).entries, ElementsAre(group));

    const PreflightFileReport report = PreflightFileScanner::scan(files, true, 48000);
    EXPECT_THAT(report.categories(), ElementsAre(mergeSplitMono, srResample, formatTranscode));
    EXPECT_THAT(report.entriesIn(srResample), ElementsAre(PreflightFileEntry{srResample, "Mix.L.wav", 2, 44100,
                                                                             "WAV 16-bit PCM", "→ 48000 Hz", 19244}));
}

TEST(FileScanner, CountsTheMergesOfThePairsThatClipsPlay) {
    // Two split-mono pairs in the pool, of which clips play one: the conversion makes one merged file.
    const TemporaryDirectory folder;
    PTXPreflightResult result;
    int64_t index = 0;
    for (const std::string name : {"Pad.L.wav", "Pad.R.wav", "Room.L.wav", "Room.R.wav"})
        result.resolved[++index] = writeWav(folder / ("Audio Files/" + name));
    ZelFlatSession session;
    session.tracks.emplace_back().clips = {{.sourceFile = "Pad.L.wav"}, {.sourceFile = "Pad.R.wav"}};
    // The first pool file gets a path and no name, so its clip is matched by the file name in the
    // path; the second also has a name of its own. Both ways must lead to the resolved path.
    session.poolFiles = {{.path = result.resolved[1]}, {.path = result.resolved[2]}};
    session.poolFiles[1].name = "Pad.R.wav";

    EXPECT_EQ(PreflightFileScanner::scan(result.resolvedPaths(), false, 0).entries.size(), 2u);
    EXPECT_THAT(pathsThatClipsPlay(result, session), ElementsAre(result.resolved[1], result.resolved[2]));
    const auto merges = PreflightFileScanner::scan(pathsThatClipsPlay(result, session), false, 0).entries;
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges.front().name, "Pad");

    // A clip names its file as the session does, which may not be the name of the file that was found for it.
    session.tracks.front().clips = {{.sourceFile = "Room L"}, {.sourceFile = "Room R"}};
    session.poolFiles = {{.path = result.resolved[3], .name = "Room L"},
                         {.path = result.resolved[4], .name = "Room R"}};
    EXPECT_THAT(pathsThatClipsPlay(result, session), ElementsAre(result.resolved[3], result.resolved[4]));
}

TEST(FileScanner, TranscodesForProToolsWhatOnlyFFmpegReads) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("ffprobe");
    const TemporaryDirectory folder;
    // take.opus already has the target rate, so it is only transcoded; low.mp3, at 22050 Hz, gets
    // a transcode and a resample entry. The transcode entries leave channels and rate at 0 and
    // come before the resample entry.
    const std::vector<std::string> files{test::writeTone(folder / "take.opus", 48000, {"-c:a", "libopus"}),
                                         folder / "notes.txt", test::writeTone(folder / "low.mp3", 22050)};
    writeFileAtomically(files[1], "no audio");
    using enum PreflightFileCategoryID;
    const auto size = fileSize(files[0]);
    // A compressed file of another rate is resampled as a WAV file is, and says so alike.
    const auto lowSize = fileSize(files[2]);
    EXPECT_THAT(PreflightFileScanner::scan(files, true, 48000).entries,
                ElementsAre(PreflightFileEntry{formatTranscode, "take.opus", 0, 0, "OPUS", "→ WAV", size},
                            PreflightFileEntry{formatTranscode, "low.mp3", 0, 0, "MP3", "→ WAV", lowSize},
                            PreflightFileEntry{srResample, "low.mp3", 1, 22050, "MP3", "→ 48000 Hz", lowSize}));
    EXPECT_THAT(PreflightFileScanner::scan(files, false, 0).entries, IsEmpty());
}

TEST(Anomalies, AreFoundAtTheirThresholds) {
    struct Case {
        size_t onA, onB, without, poolFiles;
        std::vector<std::string> ids;
    };
    // A row gives the clips on a.wav, on b.wav and without a file, then the pool's size and the
    // anomalies expected. 18 of 19 clips on one file (94.7 %) pass and 19 of 20 (95 %) are skewed,
    // though they are only 19 of 25 with the five that have no file. 30 clips on one file are
    // collapsed with a pool of 60 but not with one of 5, and then neither skewed nor underused as
    // well.
    const Case cases[] = {{0, 0, 0, 60, {}},
                          {30, 0, 0, 5, {}},
                          {30, 0, 0, 60, {"collapsed"}},
                          {18, 1, 0, 2, {}},
                          {79, 21, 0, 2, {}},
                          {19, 1, 5, 2, {"unresolved", "skewed"}},
                          {5, 5, 0, 50, {"underused"}},
                          {0, 0, 3, 60, {"unresolved"}}};
    for (const auto& [onA, onB, without, poolFiles, ids] : cases) {
        std::vector<std::string> sources(onA, "a.wav");
        sources.insert(sources.end(), onB, "b.wav");
        sources.insert(sources.end(), without, "");
        EXPECT_EQ(mapped(PTXMappingAnomaly::detect(sources, poolFiles), [](const auto& anomaly) { return anomaly.id; }),
                  ids);
    }
}

TEST(Relinker, RanksByIdentityThenNameThenPath) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    // What lies in a hidden folder is not offered, nor is the folder that itself bears the name
    // loop.mp3: a candidate is a file.
    for (const char* path : {"b/kick.wav", "a/kick.wav", ".hidden/kick.wav", "loop.mp3/x.wav", "a/loop.mp3"})
        writeWav(folder / path);
    for (const char* path : {"b/renamed.wav", "kick.wav", "a/kick.aif"})
        copyFileAtomically(test::corpusPath("wav/protools-umid.wav"), folder / path);
    const std::vector<PTXMissingFile> missing{
        {1, "kick.wav", ptx::read::readAudioFileID(folder / "kick.wav").value(), ".wav"}, {2, "loop.mp3", {}, ".mp3"}};

    const auto found = [&](PTXLinkingOptions::Key key, int64_t index, bool matchFormat = true) {
        return mapped(valueOr(PTXRelinker::findCandidates(missing, {folder.path()}, {key, matchFormat}), index),
                      [&](const auto& candidate) {
                          return candidate.url.substr(folder.path().size()) + " " + std::to_string(candidate.score());
                      });
    };
    using enum PTXLinkingOptions::Key;
    // The scores fit a sum of 50 for the identity, 20 for the name and 10 for the extension:
    // /kick.wav has all three, 80; a/kick.wav has name and extension, 30; renamed.wav has identity
    // and extension, 60; kick.aif has the identity alone, 50. Equal scores are ordered by path.
    EXPECT_THAT(found(name, 1), ElementsAre("/kick.wav 80", "/a/kick.wav 30", "/b/kick.wav 30"));
    EXPECT_THAT(found(fileID, 1), ElementsAre("/kick.wav 80", "/b/renamed.wav 60"));
    EXPECT_THAT(found(fileID, 1, false), ElementsAre("/kick.wav 80", "/b/renamed.wav 60", "/a/kick.aif 50"));
    EXPECT_THAT(found(nameAndID, 1), ElementsAre("/kick.wav 80"));
    EXPECT_THAT(found(name, 2), ElementsAre("/a/loop.mp3 30"));
    // A file without an identity can be found by its name alone, whatever the key.
    EXPECT_THAT(found(fileID, 2), ElementsAre("/a/loop.mp3 30"));
    EXPECT_THAT(found(nameAndID, 2), ElementsAre("/a/loop.mp3 30"));
}

TEST(Relinker, FindsVideosByNameWhateverTheKeyAndNeverAcrossKinds) {
    const TemporaryDirectory folder;
    for (const char* path : {"clip.mov", "take.wav"}) writeWav(folder / path);
    // Both are wanted as videos, but take.wav is audio by its extension, so entry 2 has no key in
    // the result at all, not an empty list. clip.mov holds WAV data and still counts as a video.
    const std::vector<PTXMissingFile> missing{{1, "clip.mov", {}, ".mov", PTXMissingFileKind::video},
                                              {2, "take.wav", {}, ".wav", PTXMissingFileKind::video}};
    for (const auto key : {PTXLinkingOptions::Key::fileID, PTXLinkingOptions::Key::nameAndID}) {
        const auto found = PTXRelinker::findCandidates(missing, {folder.path()}, {key});
        ASSERT_THAT(found, ElementsAre(Pair(1, SizeIs(1)))) << static_cast<int>(key);
        EXPECT_EQ(found.at(1).front().url, folder / "clip.mov");
        EXPECT_EQ(found.at(1).front().score(), 30);
    }
}

}  // namespace
}  // namespace quorvel
