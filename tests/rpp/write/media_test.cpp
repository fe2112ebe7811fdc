#include <fmt/core.h>

#include "media/audio_info.hpp"
#include "platform/atomic_file.hpp"
#include "sessions.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::rpp::write {
namespace {

class Media : public testing::Test {
protected:
    std::string addFile(const std::string& name, std::vector<int32_t> channelValues) {
        return test::writeWav(audioDir + "/" + name, {std::move(channelValues)});
    }

    void addTrack(const char* format, std::vector<ZelNestedClip> clips) {
        session.tracks.emplace_back(makeTrack(std::to_string(session.tracks.size()), ptTrackType::audio, format))
            .clips = std::move(clips);
    }

    Written convert() const {
        RppComposer composer(session, options);
        composer.audioDir = audioDir;
        composer.outputDir = root / "out";
        return Written(composer);
    }

    /// The channel values of the file that each item plays.
    std::vector<std::vector<int32_t>> played(const Written& written) const {
        return mapped(written.lines({"FILE"}), [&](const std::string& line) {
            const std::string path = line.substr(line.find(' ') + 1);
            return test::readChannelValues(path.starts_with('/') ? path : root / ("out/" + path));
        });
    }

    TemporaryDirectory root;
    std::string audioDir = root / "audio";
    ZelFlatSession session;
    ConversionOptions options;
};

using Played = std::vector<std::vector<int32_t>>;

TEST_F(Media, SplitMonoBecomesOneItemAndAMonoTrackKeepsItsFile) {
    addFile("G.L.wav", {1});
    addFile("G.R.wav", {2});
    addTrack("stereo", {makeClip("G.R.wav", 0, 1), makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 1, 0),
                        makeClip("G.L.wav", 1, 1)});
    addTrack("mono", {makeClip("G.R.wav")});
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{1, 2}, {2, 1}, {2}}));
    EXPECT_THAT(written.text, HasSubstr("NAME G.wav\n"));
    EXPECT_THAT(written.log, HasSubstr("Merge: completed 2/2 pairs, mapping has 2 entries\nFade matching:"));
}

TEST_F(Media, WideFormatsAreMergedAndUnmergedLanesGetAnItemEach) {
    std::vector<ZelNestedClip> quad;
    for (const char* name : {"Q.L.wav", "Q.R.wav", "Q.Ls.wav", "Q.Rs.wav"}) {
        quad.push_back(makeClip(name, 0, std::ssize(quad)));
        addFile(name, {static_cast<int32_t>(quad.size())});
    }
    addTrack("4.0", quad);
    addFile("G.L.wav", {5});
    test::writeWav(audioDir + "/G.R.wav", {.channelValues = {6}, .sampleRate = 44100});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1)});
    // Two channels of one file, then two of another: an item for each pair.
    addFile("A.wav", {7, 8});
    addFile("B.wav", {9, 10});
    addTrack("4.0", {makeClip("A.wav", 0, 0, 0), makeClip("A.wav", 0, 1, 1), makeClip("B.wav", 0, 2, 0),
                     makeClip("B.wav", 0, 3, 1)});
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{1, 2, 3, 4}, {5}, {6}, {7, 8}, {9, 10}}));
    EXPECT_THAT(written.lines({"VOLPAN"}), testing::IsSupersetOf({"VOLPAN 1 -1 1 -1 1", "VOLPAN 1 1 1 -1 1"}));
    EXPECT_THAT(written.log, HasSubstr("Merge failed for G.wav"));
}

// REAPER plays a track's channels in WAV speaker order, so each mono file of a merge lands where REAPER plays the
// channel of the track that it gave, whatever the other channels give: a channel before the last that none gives is
// silent.
TEST_F(Media, EachMergedChannelLandsOnItsSpeaker) {
    const struct {
        const char* format;
        std::vector<std::string_view> channels;
        std::vector<int32_t> played;
        std::optional<uint32_t> mask;
    } cases[] = {
        {"7.1", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE"}, {1, 3, 2, 8, 4, 5, 6, 7}, {}},
        {"5.1", {"L", "C", "R", "Ls", "Rs", "LFE"}, {1, 3, 2, 6, 4, 5}, 0x3F},
        {"5.1", {"L", "C", "R", "Ls", "Rs"}, {1, 3, 2, 0, 4, 5}, 0x3F},
        {"5.1", {"L", "C"}, {1, 0, 2}, {}},
        {"7.1", {"L", "C", "R", "Lss", "Rss", "Lsr"}, {1, 3, 2, 0, 4, 5, 6}, {}},
        {"3.0", {"L", "C", "R"}, {1, 3, 2}, 0x7},
        {"4.0", {"L", "R", "Ls", "Rs"}, {1, 2, 3, 4}, 0x33},
    };
    for (const auto& [format, channels, played, mask] : cases) {
        const std::string recording = fmt::format("{}-{}", format, channels.size());
        std::vector<ZelNestedClip> clips;
        for (const std::string_view channel : channels) {
            const std::string name = fmt::format("{}.{}.wav", recording, channel);
            clips.push_back(makeClip(name, 0, std::ssize(clips)));
            addFile(name, {static_cast<int32_t>(clips.size())});
        }
        addTrack(format, clips);
        const std::vector<std::string> files = convert().lines({"FILE"});
        ASSERT_EQ(files.size(), session.tracks.size()) << recording;
        const std::string merged = root / ("out/" + files.back().substr(files.back().find(' ') + 1));
        EXPECT_EQ(test::readChannelValues(merged), played) << recording;
        EXPECT_EQ(readAudioHeader(merged).channelMask, mask) << recording;
    }
}

// A clip on one channel of a stereo track, with nothing on the other beside it, is heard on its side alone; on one
// channel of a wider track it plays in front, and the run says so.
TEST_F(Media, AClipOnOneSideOfAStereoTrackStaysOnThatSide) {
    addFile("G.L.wav", {1});
    addFile("G.R.wav", {2});
    addFile("P.wav", {3, 4});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 1, 1), makeClip("P.wav", 2, 1, 1),
                        makeClip("G.L.wav", 3, 0), makeClip("G.R.wav", 3, 1)});
    session.tracks[0].extras.edit().pan = {{{0, -100}}};
    session.tracks[0].extras.edit().panR = {{{0, 100}}};
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{1}, {2}, {3, 4}, {1, 2}}));
    EXPECT_THAT(written.lines({"VOLPAN", "CHANMODE"}),
                ElementsAre("VOLPAN 1 0 -1 -1 1", "VOLPAN 1 -1 1 -1 1", "VOLPAN 1 1 1 -1 1", "CHANMODE 4",
                            "VOLPAN 1 1 1 -1 1", "VOLPAN 1 0 1 -1 1"));
    EXPECT_THAT(written.log, Not(HasSubstr("could not be merged")));

    addTrack("4.0", {makeClip("G.R.wav", 0, 3), makeClip("G.L.wav", 1, 0), makeClip("G.R.wav", 1, 1)});
    EXPECT_THAT(convert().log, HasSubstr("'1': 1 clip could not be merged"));
}

// The session plays a file's samples at its own rate, REAPER at the file's: the run says so of every file that differs,
// linked where it lies or copied.
// The channels of one clip that start at different places in their file are items of their own, each on its side.
TEST_F(Media, ChannelsThatStartApartInTheirFileAreItemsOfTheirOwn) {
    addFile("P.wav", {1, 2});
    ZelNestedClip right = makeClip("P.wav", 0, 1, 1);
    right.sourceIn = 480;
    addTrack("stereo", {makeClip("P.wav", 0, 0, 0), right});
    const Written written = convert();
    EXPECT_THAT(written.lines({"SOFFS", "CHANMODE"}), ElementsAre("SOFFS 0", "CHANMODE 3", "SOFFS 0.01", "CHANMODE 4"));
    EXPECT_THAT(written.lines({"VOLPAN"}), testing::IsSupersetOf({"VOLPAN 1 -1 1 -1 1", "VOLPAN 1 1 1 -1 1"}));
}

// The channels of one clip, of one file or split-mono, that play at other gains or mutes are items of their own, each
// on its side at its own: one item of them all would play each as the first plays.
TEST_F(Media, ChannelsThatPlayOtherwiseAreItemsOfTheirOwn) {
    addFile("P.wav", {1, 2});
    addFile("G.L.wav", {3});
    addFile("G.R.wav", {4});
    const struct {
        const char* name;
        void (*change)(ZelNestedClip&);
        std::vector<std::string> written;
    } cases[] = {
        {"gain",
         [](ZelNestedClip& clip) { clip.gainDB = -12; },
         {"VOLPAN 1 -1 1 -1 1", "VOLPAN 0.251188643150958 1 1 -1 1"}},
        {"mute", [](ZelNestedClip& clip) { clip.muted = true; }, {"VOLPAN 1 -1 1 -1 1", "MUTE 1", "VOLPAN 1 1 1 -1 1"}},
    };
    for (const auto& [name, change, written] : cases) {
        for (const bool splitMono : {false, true}) {
            SCOPED_TRACE(fmt::format("{}{}", name, splitMono ? " split-mono" : ""));
            session.tracks.clear();
            ZelNestedClip right = splitMono ? makeClip("G.R.wav", 0, 1) : makeClip("P.wav", 0, 1, 1);
            change(right);
            addTrack("stereo", {splitMono ? makeClip("G.L.wav", 0, 0) : makeClip("P.wav", 0, 0, 0), right});
            const Written project = convert();
            EXPECT_EQ(played(project), splitMono ? (Played{{3}, {4}}) : (Played{{1, 2}, {1, 2}}));
            // The track's own volume and pan come first.
            const std::vector<std::string> lines = project.lines({"VOLPAN", "MUTE"});
            EXPECT_THAT(std::span(lines).subspan(1), testing::ElementsAreArray(written));
        }
    }
}

TEST_F(Media, FilesAtAnotherRateThanTheSessionAreNamed) {
    test::writeWav(audioDir + "/slow.wav", {.channelValues = {1}, .sampleRate = 44100});
    test::writeWav(audioDir + "/fast.wav", {.channelValues = {2}, .sampleRate = 96000});
    addFile("same.wav", {3});
    addTrack("mono", {makeClip("slow.wav", 0), makeClip("same.wav", 1), makeClip("fast.wav", 2)});
    session.sampleRate = 48000;
    const std::string expected =
        "2 files not at the session's 48000 Hz: 'fast.wav' (96000 Hz), 'slow.wav' (44100 Hz). Pro Tools plays a file";
    for (const bool copies : {false, true}) {
        options.copyAllAudio = copies;
        const Written written = convert();
        EXPECT_EQ(played(written), (Played{{1}, {3}, {2}})) << "copies " << copies;
        EXPECT_THAT(written.log, HasSubstr(expected)) << "copies " << copies;
    }
    session.tracks[0].clips.erase(session.tracks[0].clips.begin());
    session.tracks[0].clips.pop_back();
    EXPECT_THAT(convert().log, Not(HasSubstr("not at the session's")));
}

// A merged or extracted file plays at the rate of the files that it is made of, and as far as they go, which are named
// as linked ones are, once each.
TEST_F(Media, FilesThatMergesAndExtractionsTakeAreNamedAsLinkedOnesAre) {
    test::writeWav(audioDir + "/G.L.wav", {.channelValues = {1}, .sampleRate = 44100});
    test::writeWav(audioDir + "/G.R.wav", {.channelValues = {2}, .sampleRate = 44100});
    test::writeWav(audioDir + "/W.wav", {.channelValues = {1, 2, 3, 4, 5, 6}, .sampleRate = 96000});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1)});
    std::vector<ZelNestedClip> film;
    for (int64_t lane = 0; lane < 6; ++lane) film.push_back(makeClip("W.wav", 0, lane, lane));
    addTrack("5.1", film);
    session.sampleRate = 48000;
    const std::string rates =
        "3 files not at the session's 48000 Hz: 'G.L.wav' (44100 Hz), 'G.R.wav' (44100 Hz), 'W.wav' (96000 Hz). Pro "
        "Tools plays a file";
    for (const bool copies : {false, true}) {
        options.copyAllAudio = copies;
        // A file that an item also plays as it is is named once.
        if (copies) addTrack("mono", {makeClip("G.L.wav")});
        const Written written = convert();
        EXPECT_EQ(played(written).front(), (std::vector<int32_t>{1, 2})) << "copies " << copies;
        EXPECT_EQ(played(written).at(1), (std::vector<int32_t>{1, 3, 2, 6, 4, 5})) << "copies " << copies;
        EXPECT_THAT(written.log, HasSubstr(rates)) << "copies " << copies;
        EXPECT_THAT(written.log, Not(HasSubstr("'G.L.wav' (44100 Hz), 'G.L.wav'"))) << "copies " << copies;
        for (const char* name : {"G.L.wav", "G.R.wav", "W.wav"}) {
            const std::string past =
                fmt::format("'{}' holds 4800 samples, and a clip plays it to sample 48000: past its end", name);
            EXPECT_THAT(written.log, HasSubstr(past)) << name << " copies " << copies;
            EXPECT_EQ(written.log.find(past), written.log.rfind(past)) << name << " copies " << copies;
        }
    }
}

// A file cut short is read as far as it goes, so that its copy in REAPER's order puts each channel on its speaker as a
// whole one does, and it is named as cut short whether an item plays it or its copy.
TEST_F(Media, AFileCutShortIsCopiedInREAPEROrderAsFarAsItGoes) {
    const std::string path = addFile("W.wav", {1, 2, 3, 4, 5, 6});
    Bytes whole = readFile(path);
    whole.resize(whole.size() - 1800);
    writeFileAtomically(path, whole);
    std::vector<ZelNestedClip> film;
    for (int64_t lane = 0; lane < 6; ++lane) film.push_back(makeClip("W.wav", 0, lane, lane));
    addTrack("5.1", film);
    for (const bool copies : {false, true}) {
        options.copyAllAudio = copies;
        const Written written = convert();
        EXPECT_EQ(played(written), (Played{{1, 3, 2, 6, 4, 5}})) << "copies " << copies;
        EXPECT_EQ(readAudioHeader(root / "out/Media/W_5.1.wav").frameCount, 4700) << "copies " << copies;
        EXPECT_THAT(written.log, HasSubstr("'W.wav' is cut short — its header claims 4800 samples, and it holds 4700"))
            << "copies " << copies;
        EXPECT_THAT(written.log, Not(HasSubstr("cannot pick"))) << "copies " << copies;
    }
}

TEST_F(Media, EachPairOfAWideFileIsExtractedOnItsOwn) {
    options.audioFolderName = "Sound";
    addFile("G.L.wav", {7});
    addFile("G.R.wav", {8});
    addFile("P.wav", {1, 2, 3, 4});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1), makeClip("P.wav", 1, 0, 2),
                        makeClip("P.wav", 1, 1, 3)});
    addTrack("stereo", {makeClip("P.wav", 0, 0), makeClip("P.wav", 0, 1)});
    addTrack("4.0", {makeClip("P.wav", 0, 0, 0), makeClip("P.wav", 0, 1, 1)});
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{7, 8}, {3, 4}, {1, 2}, {1, 2, 3, 4}}));
    EXPECT_THAT(written.text, HasSubstr("FILE Sound/P_stereo.wav"));
    // The extracts play whole; the wider track plays its file, but only the two channels that its clips take.
    EXPECT_THAT(written.lines({"CHANMODE"}), ElementsAre("CHANMODE 67"));
}

TEST_F(Media, TheMediaFolderIsMadeOnlyForFilesThatGoIntoIt) {
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1)});
    EXPECT_THAT(convert().log, HasSubstr("Merge: 0 tasks with all files present (from 1 unique pairs)"));
    EXPECT_FALSE(fileExists(root / "out"));

    addFile("P.wav", {1, 2, 3, 4});
    addTrack("stereo", {makeClip("P.wav", 0, 0), makeClip("P.wav", 0, 1)});
    EXPECT_THAT(convert().text, HasSubstr("FILE Media/P_stereo.wav"));
    EXPECT_THAT(listDirectory(root / "out/Media"), ElementsAre("P_stereo.wav"));
}

TEST_F(Media, ChannelsOfALinkedFileAreChosenByMode) {
    session.pathOverrides["P.wav"] = test::writeWav(root / "elsewhere/cam.wav", {{1, 2, 3, 4}});
    addTrack("stereo", {makeClip("P.wav", 0, 0, 2), makeClip("P.wav", 0, 1, 3), makeClip("P.wav", 1, 0, 0),
                        makeClip("P.wav", 1, 1, 2)});
    addTrack("mono", {makeClip("P.wav", 0, 0, 3)});
    const Written written = convert();
    EXPECT_THAT(written.lines({"CHANMODE"}), ElementsAre("CHANMODE 69", "CHANMODE 3", "CHANMODE 5", "CHANMODE 6"));
    EXPECT_THAT(written.log, Not(HasSubstr("cannot pick")));
}

// A mode picks one channel or two neighbours; an item of more channels plays its file's from the first, in order.
TEST_F(Media, AnItemThatCannotPickTheChannelsOfItsClipsIsNamed) {
    addFile("W.wav", {1, 2, 3, 4, 5, 6});
    const auto quad = [](std::vector<int64_t> channels) {
        std::vector<ZelNestedClip> clips;
        for (const int64_t channel : channels) clips.push_back(makeClip("W.wav", 0, std::ssize(clips), channel));
        return clips;
    };
    addTrack("4.0", quad({2, 3, 4, 5}));
    addTrack("4.0", quad({0, 1, 2, 3}));
    addTrack("4.0", quad({0, 1, 3, 2}));
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}));
    const auto warned = [&](const char* track) {
        return written.log.find(fmt::format("'{}': 1 item cannot pick the channels that the session plays of a file; "
                                            "REAPER plays that file's channels in order from the first",
                                            track)) != std::string::npos;
    };
    EXPECT_TRUE(warned("0"));
    EXPECT_FALSE(warned("1"));
    EXPECT_TRUE(warned("2"));
}

// Without its file, a reader takes an item's file to be as wide as the track, so an item says what it plays unless
// that is all of such a file.
TEST_F(Media, AnItemOfAnAbsentFileSaysWhichChannelsItPlaysByTheCountThatTheSessionRecords) {
    for (const auto& [name, channels] : {std::pair{"M.wav", 1}, std::pair{"S.wav", 2}}) {
        session.poolFiles.push_back(
            {.path = root / ("gone/" + std::string(name)), .name = name, .channelsHint = channels});
    }
    addTrack("stereo", {makeClip("M.wav", 0, 0, 0), makeClip("M.wav", 0, 1, 0)});
    addTrack("mono", {makeClip("S.wav", 0, 0, 1)});
    addTrack("stereo", {makeClip("S.wav", 0, 0, 0), makeClip("S.wav", 0, 1, 1)});
    addTrack("stereo", {makeClip("S.wav", 0, 0, 1), makeClip("S.wav", 0, 1, 1)});
    addTrack("mono", {makeClip("M.wav", 0, 0, 0)});
    EXPECT_THAT(convert().lines({"CHANMODE"}), ElementsAre("CHANMODE 3", "CHANMODE 4", "CHANMODE 4"));
}

// A file that is there but whose header cannot be read counts as an absent one does; one that can counts as it says.
TEST_F(Media, AFileWithoutAReadableHeaderIsCountedByTheSessionAndOneWithItByItsHeader) {
    addFile("Q.L.wav", {1, 2, 3, 4});
    writeFileAtomically(audioDir + "/M.wav", std::string_view("no header"));
    for (const char* name : {"M.wav", "Q.L.wav"}) {
        session.poolFiles.push_back({.path = audioDir + "/" + name, .name = name, .channelsHint = 1});
    }
    addTrack("mono", {makeClip("M.wav", 0, 0, 0)});
    addTrack("mono", {makeClip("Q.L.wav", 0, 0, 0)});
    const Written written = convert();
    EXPECT_THAT(written.lines({"CHANMODE"}), ElementsAre("CHANMODE 3"));
    EXPECT_THAT(written.lines({"NAME"}), testing::Contains("NAME Q.wav"));
}

TEST_F(Media, CopiesStayInTheFolderAndNeverShareAName) {
    options.copyAllAudio = true;
    addFile("a.wav", {1});
    addFile("../a.wav", {2});
    addTrack("mono", {makeClip("a.wav"), makeClip("../a.wav", 1), makeClip("a.wav", 2)});
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{1}, {2}, {1}}));
    EXPECT_THAT(listDirectory(root / "out"), ElementsAre("Media"));
    EXPECT_THAT(written.log, HasSubstr("Audio: copied 2, missing 0, copy-failed 0 (of the 2 files that clips play)"));
    EXPECT_THAT(convert().log, Not(HasSubstr("Audio:")));
}

TEST_F(Media, AFileLeftByAnEarlierRunIsUsedOnlyWhenItIsWhatThisRunWouldWrite) {
    options.copyAllAudio = true;
    addFile("a.wav", {1});
    addFile("G.L.wav", {2});
    addFile("G.R.wav", {3});
    addFile("P.wav", {4, 5, 6, 7});
    addTrack("mono", {makeClip("a.wav")});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1)});
    addTrack("stereo", {makeClip("P.wav", 0, 0, 0), makeClip("P.wav", 0, 1, 1)});
    EXPECT_EQ(played(convert()), (Played{{1}, {2, 3}, {4, 5}}));

    // Sources of the same size with other samples, the pair the other way round, and other channels of the wide file.
    addFile("a.wav", {8});
    addFile("G.L.wav", {9});
    session.tracks[1].clips = {makeClip("G.R.wav", 0, 0), makeClip("G.L.wav", 0, 1)};
    session.tracks[2].clips = {makeClip("P.wav", 0, 0, 2), makeClip("P.wav", 0, 1, 3)};
    // Each is written beside the earlier file, which an older project may play.
    const Written written = convert();
    EXPECT_EQ(played(written), (Played{{8}, {3, 9}, {6, 7}}));
    EXPECT_THAT(written.lines({"FILE"}),
                ElementsAre("FILE Media/a_2.wav", "FILE Media/G_2.wav", "FILE Media/P_stereo_2.wav"));
    EXPECT_THAT(written.log, HasSubstr("Audio: copied 1, missing 0, copy-failed 0 (of the"));
    EXPECT_EQ(test::readChannelValues(root / "out/Media/a.wav"), std::vector<int32_t>{1});
    EXPECT_EQ(test::readChannelValues(root / "out/Media/G.wav"), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(test::readChannelValues(root / "out/Media/P_stereo.wav"), (std::vector<int32_t>{4, 5}));
    EXPECT_THAT(convert().log, Not(HasSubstr("Audio: copied")));
}

TEST_F(Media, AMergeNeverLandsOnASource) {
    options.copyAllAudio = true;
    audioDir = root / "out/Media";
    addFile("G.L.wav", {1});
    addFile("G.R.wav", {2});
    addFile("G.wav", {3});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1), makeClip("G.wav", 1)});
    EXPECT_EQ(played(convert()), (Played{{1, 2}, {3}}));
    EXPECT_EQ(listDirectory(audioDir).size(), 4);
}

TEST_F(Media, MissingAndFailedFilesCountOnce) {
    options.copyAllAudio = true;
    const std::string source = addFile("a.wav", {1});
    writeFileAtomically(root / "out", "a file where the folder should be");
    addTrack("mono", {makeClip("a.wav"), makeClip("a.wav", 1), makeClip("b.wav", 2), makeClip("b.wav", 3)});
    const Written written = convert();
    EXPECT_THAT(written.log, HasSubstr("Audio: copied 0, missing 1, copy-failed 1 (of the 2 files that clips play)\n  "
                                       "missing: b.wav\n  failed: a.wav — "));
    EXPECT_THAT(written.copyFailures, ElementsAre(testing::StartsWith("a.wav: ")));
    EXPECT_EQ(written.lines({"FILE"}).front(), "FILE " + source);
}

// The count of the files that items play as they are and that of those made from others add up to the files that
// clips play.
TEST_F(Media, TheFilesMadeFromOthersAreCountedBesideThoseThatPlayAsTheyAre) {
    addFile("G.L.wav", {1});
    addFile("G.R.wav", {2});
    addFile("P.wav", {4, 5, 6, 7});
    addTrack("stereo", {makeClip("G.L.wav", 0, 0), makeClip("G.R.wav", 0, 1)});
    addTrack("stereo", {makeClip("P.wav", 0, 0, 2), makeClip("P.wav", 0, 1, 3)});
    addTrack("mono", {makeClip("gone.wav")});
    EXPECT_THAT(convert().log, HasSubstr("Audio: copied 0, missing 1, copy-failed 0 (of the 1 files that clips play as "
                                         "they are; the other 3 are merged or extracted into 2 files)"));
}

TEST_F(Media, VideoIsCopiedUnderItsLastComponent) {
    options.copyVideo = true;
    options.videoFolderName = "Video";
    session.tracks = {makeTrack("V", ptTrackType::video)};
    session.videoClips = {{.trackName = "V", .sourceFile = "../p.mov", .absolutePath = addFile("1.mov", {1})},
                          {.trackName = "V", .sourceFile = "p.mov", .absolutePath = addFile("2.mov", {2})}};
    EXPECT_EQ(played(convert()), (Played{{1}, {2}}));
    EXPECT_THAT(listDirectory(root / "out/Video"), ElementsAre("p.mov", "p_2.mov"));
}

}  // namespace
}  // namespace quorvel::rpp::write
