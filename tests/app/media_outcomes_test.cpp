// What the built program's sessions play when their media are not what they seem: a media folder of the user's
// choosing, a file under an audio name that holds no audio, a lossy file that decodes above full scale, and a video
// file that is absent, carried through an interchange file.

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::Not;

/// One item of a REAPER project: the file it plays, as the project names it, and the kind of its source.
struct Item {
    // Items that follow one another under the same name share one track. A name that comes back
    // after another name opens a second track of that name.
    std::string track;
    // Written into the FILE line as given, so a relative path counts from the project's folder.
    // Its stem also becomes the item's name.
    std::string file;
    // The word after SOURCE. Left out for a WAV file, so that an item can be given by two values;
    // the MP3 and video items name theirs.
    std::string kind = "WAVE";
};

/// A REAPER project at "project.rpp" in a folder of its own, whose items play files below it.
struct Project {
    // Writes the project text alone and none of the media. A test has to put each file in place
    // itself, and one that it leaves out is an absent file to the program.
    explicit Project(const std::vector<Item>& items) {
        std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
        for (size_t index = 0; index < items.size(); ++index) {
            const Item& item = items[index];
            // For tracks a, a, v the first item opens a track, the second joins it, and the third
            // closes that track and opens the next. The first item is tested before the look back,
            // as index - 1 would wrap at zero.
            const bool startsTrack = index == 0 || items[index - 1].track != item.track;
            if (startsTrack && index > 0) text += "  >\n";
            if (startsTrack) text += fmt::format("  <TRACK\n    NAME \"{}\"\n", item.track);
            // All items start at 0 and last 0.1, so items of one track lie over each other.
            text += fmt::format(
                "    <ITEM\n      POSITION 0\n      LENGTH 0.1\n      NAME \"{}\"\n      <SOURCE {}\n        FILE "
                "\"{}\"\n      >\n    >\n",
                fileStem(item.file), item.kind, item.file);
        }
        // The loop closes a track only when the next one opens, so the last is closed here.
        // Without items no track is open, and a closing mark here would end the project too early.
        if (!items.empty()) text += "  >\n";
        writeFileAtomically(rpp(), text + ">\n");
    }

    std::string rpp() const { return folder / "project.rpp"; }
    std::string operator/(std::string_view name) const { return folder / name; }

    // Constructed before the body of the constructor runs, which already needs it through rpp().
    TemporaryDirectory folder;
};

/// A project of three tracks that play Media/t0.wav, t1.wav and t2.wav, whose samples are 1, 2 and 3.
struct ThreeTakes : Project {
    // The base writes the project first and this body adds the media. The tests rely on the order:
    // the file at index i belongs to the i-th track and holds the value i + 1.
    ThreeTakes() : Project({{"a", "Media/t0.wav"}, {"b", "Media/t1.wav"}, {"c", "Media/t2.wav"}}) {
        for (int value = 0; value < 3; ++value) {
            // Counting from 1 keeps the first take apart from silence, and the three values tell
            // which take a copied file really holds, whatever its name.
            test::writeWav(*this / fmt::format("Media/t{}.wav", value), {.channelValues = {value + 1}});
        }
    }
};

/// Runs the program without the user's stored settings, which could rename the media folders.
class MediaOutcomes : public ::testing::Test {
    // Has to be declared before the two variables, since members are initialised in the order of
    // declaration and both take their value from its path. The fixture is built anew for each
    // test, so no test sees settings that another one left.
    const TemporaryDirectory home_;
    const test::ScopedVariable homeVariable_{"HOME", home_.path()};
    // HOME alone would not do: by the XDG convention this variable, where it is set, comes before
    // the .config folder of the home.
    const test::ScopedVariable configVariable_{"XDG_CONFIG_HOME", home_.path()};
};

/// The paths of a project's FILE lines, as REAPER finds them: a relative one from the project's folder.
std::vector<std::string> filesOfProject(const std::string& project) {
    // Keeps the order of the lines, and a file that two items play is listed twice. The tests can
    // therefore match an index with a track.
    std::vector<std::string> paths;
    // Held in a variable for the whole loop, because the lines are handled as views, which do not
    // keep their text alive.
    const std::string text = readTextFile(project);
    for (std::string_view line : splitLines(text)) {
        line = trimmed(line);
        // The space belongs to the test, so a longer keyword that merely begins with FILE is not
        // taken for a path.
        if (!line.starts_with("FILE ")) continue;
        std::string path(trimmed(line.substr(5)));
        // FILE "Media/t0.wav" gives Media/t0.wav. The closing quote is taken to be the last
        // character, and the size check keeps size - 2 from wrapping on a lone quote.
        if (path.size() > 1 && path.front() == '"') path = path.substr(1, path.size() - 2);
        paths.push_back(isAbsolutePath(path) ? path : joinPath(parentPath(project), path));
    }
    return paths;
}

// Goes from project to session and back to a project three times, each time with another media
// folder. The sample values then prove that each track still plays its own take and not merely a
// file of the right name.
TEST_F(MediaOutcomes, TheMediaFolderThatTheUserNamesHoldsWhatTheProjectPlays) {
    const ThreeTakes project;
    const TemporaryDirectory work;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / "s/s.ptx"}).succeeded());

    // Beside the project's folder, inside it, and in a folder that the stored name of the audio folder does not name.
    for (const std::string& mediaDir : {work / "ext", work / "r/sub/Media", work / "r/Takes"}) {
        SCOPED_TRACE(mediaDir);
        // The projects r/ext.rpp, r/Media.rpp and r/Takes.rpp all lie in r, so the first media
        // folder is outside the project's folder and the other two are inside it.
        const std::string output = work / fmt::format("r/{}.rpp", lastPathComponent(mediaDir));
        const ProcessResult result =
            runQuorvel({"--convert", work / "s/s.ptx", output, "--copyAllAudio", "--mediaDir", mediaDir});
        ASSERT_TRUE(result.succeeded()) << result.output;
        EXPECT_THAT(result.output, HasSubstr("Audio: copied 3, missing 0"));
        const std::vector<std::string> files = filesOfProject(output);
        // Stops the test here on a wrong count, since the loop below indexes three entries.
        ASSERT_EQ(files.size(), 3U);
        for (int value = 0; value < 3; ++value) {
            const std::string& file = files[value];
            // The project may name the folder by a relative path, so both sides are brought to the
            // same form before they are compared.
            EXPECT_EQ(absolutePath(parentPath(file)), absolutePath(mediaDir)) << file;
            ASSERT_TRUE(isRegularFile(file)) << file;
            EXPECT_EQ(test::readChannelValues(file), std::vector<int32_t>{value + 1}) << file;
        }
    }
    // The named folder has to replace the usual one, not come on top of it. The folder r/sub/Media
    // of the second pass is neither of the two checked here.
    EXPECT_FALSE(fileExists(work / "Media"));
    EXPECT_FALSE(fileExists(work / "r/Media"));
}

// The report that a run prints after its media stage tells the resampling as done, on either road, and a file that
// could not be resampled, which the session plays as it is, as playing at another speed.
TEST_F(MediaOutcomes, TheReportAfterTheRunTellsTheResamplingAsItWent) {
    // The project runs at 48000 Hz, so one source lies below its rate and one above it. The third
    // is there to show that a file of the right rate is not reported.
    const Project project({{"a", "Media/slow.wav"}, {"b", "Media/fast.wav"}, {"c", "Media/right.wav"}});
    test::writeWav(project / "Media/slow.wav", {.sampleRate = 44100});
    test::writeWav(project / "Media/fast.wav", {.sampleRate = 96000});
    test::writeWav(project / "Media/right.wav");
    const TemporaryDirectory output;
    for (const bool canResample : {true, false}) {
        // An optional, so that the variable is set in the second pass only and yet lives to the
        // end of that pass, across both of its runs. Declared inside the if, it would be gone
        // before the first of them.
        std::optional<test::ScopedVariable> withoutTranscoder;
        // The folder holds nothing but the sessions written by this test, so a search along PATH
        // finds no ffmpeg there.
        if (!canResample) withoutTranscoder.emplace("PATH", output.path());
        // The return type is spelled out because the two branches build matchers of different
        // types, and a lambda can return only one. The speed matters only where resampling fails.
        const auto told = [&](std::string_view file, int64_t rate, std::string_view speed) -> Matcher<std::string> {
            if (canResample)
                return HasSubstr(fmt::format("File '{}' is {} Hz — was resampled to 48000 Hz.", file, rate));
            return AllOf(HasSubstr(fmt::format("File '{}' is {} Hz — could not be resampled to 48000 Hz.", file, rate)),
                         HasSubstr(fmt::format("transcode failed on '{}' — ffmpeg is not installed (it is part of the "
                                               "ffmpeg package). Linking original, which the session plays {} and at "
                                               "another pitch.",
                                               file, speed)));
        };
        for (const bool standalone : {true, false}) {
            SCOPED_TRACE(fmt::format("{}, {}", standalone ? "standalone" : "linked",
                                     canResample ? "resampled" : "not resampled"));
            // Gives the folders b, l, b-as-is and l-as-is. With a folder shared between passes, a
            // run could find files that an earlier one had made and keep them, and its report
            // would then differ.
            const std::string session = fmt::format("{}{}/s.ptx", standalone ? "b" : "l", canResample ? "" : "-as-is");
            std::vector<std::string> arguments{"--convert", project.rpp(), output / session};
            if (!standalone) arguments.emplace_back("--no-standalone");
            const ProcessResult result = runQuorvel(arguments);
            // A file that cannot be resampled does not fail the run: the session is still written
            // and links the original.
            ASSERT_TRUE(result.succeeded()) << result.output;
            // Played at 48000 Hz, a file of 44100 Hz runs 48000 / 44100, about 1.09 times, as
            // fast, and one of 96000 Hz at half speed. The last matcher looks for the start of a
            // rate message about right.wav, which must not appear.
            EXPECT_THAT(result.output, AllOf(told("slow.wav", 44100, "faster"), told("fast.wav", 96000, "slower"),
                                             Not(HasSubstr("on convert")), Not(HasSubstr("right.wav' is"))));
            // Also rules out the wording of the other outcome, so a report that told both would
            // not pass.
            EXPECT_THAT(result.output, Not(HasSubstr(canResample ? "could not be resampled" : "was resampled")));
        }
    }
}

// Source and target of every copy are the same file here. The run must neither fail, nor add a
// second copy under a new name, nor damage the file by writing it over itself.
TEST_F(MediaOutcomes, TheSessionsOwnFolderAsTheMediaFolderIsUsedAsItIs) {
    const ThreeTakes project;
    const TemporaryDirectory work;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / "s/s.ptx"}).succeeded());
    const std::string audio = work / "s/Audio Files";
    // Taken before the first run and compared after each, so a file that is added, renamed or
    // removed by any of the three shows at once.
    const std::vector<std::string> held = listDirectory(audio);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const ProcessResult result =
            runQuorvel({"--convert", work / "s/s.ptx", work / "r/r.rpp", "--copyAllAudio", "--mediaDir", audio});
        ASSERT_TRUE(result.succeeded()) << result.output;
        EXPECT_THAT(result.output, Not(HasSubstr("FAILED")));
        EXPECT_EQ(listDirectory(audio), held);
        const std::vector<std::string> files = filesOfProject(work / "r/r.rpp");
        ASSERT_EQ(files.size(), 3U);
        for (int value = 0; value < 3; ++value) {
            EXPECT_EQ(absolutePath(parentPath(files[value])), absolutePath(audio)) << files[value];
            // The listing compares names only. Reading the samples catches a file that kept its
            // name but lost its content, and doing so in each pass shows which run did it.
            EXPECT_EQ(test::readChannelValues(files[value]), std::vector<int32_t>{value + 1}) << files[value];
        }
    }
}

TEST_F(MediaOutcomes, LinksToTheFoldersAreFollowedOrNamed) {
    const Project project({{"a", "Media/t0.wav"}, {"b", "Media/t1.wav"}});
    test::writeWav(project / "Media/t0.wav");
    // At another rate than the project's, so that this file is converted while t0.wav can be
    // copied as it is. Both kinds of written file then go through the check of the second run.
    test::writeWav(project / "Media/t1.wav", {.sampleRate = 44100});
    const TemporaryDirectory work;
    ASSERT_EQ(symlink(project.folder.path().c_str(), (work / "link").c_str()), 0);

    // A run through the real path after one through a link to it finds the files of that one.
    ASSERT_TRUE(runQuorvel({"--convert", work / "link/project.rpp", work / "s/s.ptx"}).succeeded());
    const std::vector<std::string> written = listDirectory(work / "s/Audio Files");
    const ProcessResult again = runQuorvel({"--convert", project.rpp(), work / "s/s.ptx"});
    ASSERT_TRUE(again.succeeded()) << again.output;
    // If the path through the link and the real path counted as different sources, the second run
    // would write its files again under new names beside the first ones.
    EXPECT_EQ(listDirectory(work / "s/Audio Files"), written);
    EXPECT_THAT(again.output, Not(HasSubstr("another session's file")));

    // A media folder that is a link to nothing is named as such.
    ASSERT_EQ(symlink((work / "gone").c_str(), (work / "dangling").c_str()), 0);
    const ProcessResult dangling = runQuorvel(
        {"--convert", work / "s/s.ptx", work / "r/r.rpp", "--copyAllAudio", "--mediaDir", work / "dangling"});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_THAT(dangling.output, HasSubstr(fmt::format("ERROR: The media folder '{}' is a link to '{}', which does "
                                                       "not exist",
                                                       work / "dangling", work / "gone")));
    // The run has to stop before it writes the project, which would otherwise point into a folder
    // that does not exist.
    EXPECT_FALSE(fileExists(work / "r/r.rpp"));
}

// The session records the full paths of its audio, and copying its folder does not change them.
// The copy therefore still plays from s, even though files of the same names lie right beside it.
TEST_F(MediaOutcomes, ACopiedSessionSaysWhichFilesItPlaysFromWhereItWas) {
    const ThreeTakes project;
    const TemporaryDirectory work;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / "s/s.ptx"}).succeeded());
    std::filesystem::copy(work / "s", work / "copy", std::filesystem::copy_options::recursive);
    // Beside the copy, one file is another take, and one is cut inside its header; the run plays neither.
    test::writeWav(work / "copy/Audio Files/t1.wav", {.channelValues = {9}});
    writeFileAtomically(work / "copy/Audio Files/t2.wav", "RIFF");

    const Json preflight = parseJson(runQuorvel({"--preflight", work / "copy/s.ptx"}).output);
    // The cut t2.wav beside the copy is not reported, because the intact file in s is the one that
    // plays.
    EXPECT_EQ(preflight["unreadable"], Json::array()) << preflight.dump();
    // Counts all three files by where they are taken from. The list of differing files below has
    // only two, as t0.wav is the same in both folders.
    EXPECT_EQ(preflight["takenFromOutsideCount"], 3) << preflight.dump();
    EXPECT_EQ(preflight["takenFromOutside"]["folders"],
              Json::array({Json{{"folder", work / "s/Audio Files"}, {"count", 3}}}));
    const Json& differing = preflight["takenFromOutside"]["differingBeside"];
    ASSERT_EQ(differing.size(), 2U) << preflight.dump();
    // The first entry is t1.wav, since t0.wav has no difference to report.
    EXPECT_EQ(differing[0]["plays"], work / "s/Audio Files/t1.wav");
    EXPECT_EQ(differing[0]["beside"], work / "copy/Audio Files/t1.wav");

    const ProcessResult converted = runQuorvel({"--convert", work / "copy/s.ptx", work / "r/r.rpp"});
    ASSERT_TRUE(converted.succeeded()) << converted.output;
    EXPECT_THAT(converted.output,
                AllOf(HasSubstr(fmt::format("3 audio files are taken from the paths that the session recorded, "
                                            "outside its folder: '{}' (3)",
                                            work / "s/Audio Files")),
                      HasSubstr(fmt::format("'t1.wav' plays from '{}'; the file of that name beside the session, '{}', "
                                            "differs from it and does not play",
                                            work / "s/Audio Files/t1.wav", work / "copy/Audio Files/t1.wav"))));
    for (const std::string& file : filesOfProject(work / "r/r.rpp")) {
        EXPECT_EQ(absolutePath(parentPath(file)), absolutePath(work / "s/Audio Files")) << file;
    }
    // The session's own folder names nothing of the kind.
    const Json own = parseJson(runQuorvel({"--preflight", work / "s/s.ptx"}).output);
    // The control case: the same session in its first place finds its audio inside its own folder,
    // so the count of 3 above comes from the copying alone.
    EXPECT_EQ(own["takenFromOutsideCount"], 0) << own.dump();
}

TEST_F(MediaOutcomes, TwoFilesOfOneNameFromTwoFoldersAreEachNamedAsTheRunPlaysThem) {
    const Project project({{"a", "a/kick.wav"}, {"b", "b/kick.wav"}});
    test::writeWav(project / "a/kick.wav", {.channelValues = {1}});
    test::writeWav(project / "b/kick.wav", {.channelValues = {2}});
    const TemporaryDirectory work;
    // Linked, not bundled, so the two files stay in a and b and the session has to tell them apart
    // by folder.
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / "s/s.ptx", "--no-standalone"}).succeeded());
    // A third take of that name beside the session, which neither clip plays.
    test::writeWav(work / "s/Audio Files/kick.wav", {.channelValues = {3}});

    const Json preflight = parseJson(runQuorvel({"--preflight", work / "s/s.ptx"}).output);
    EXPECT_EQ(preflight["takenFromOutsideCount"], 2) << preflight.dump();
    // The comparison includes the order: folder a comes before b, as their tracks do, with one
    // file each.
    EXPECT_EQ(preflight["takenFromOutside"]["folders"], Json::array({Json{{"folder", project / "a"}, {"count", 1}},
                                                                     Json{{"folder", project / "b"}, {"count", 1}}}));
    const Json& differing = preflight["takenFromOutside"]["differingBeside"];
    // Two entries although only one file lies beside the session: it is compared with each of the
    // two files of that name that play.
    ASSERT_EQ(differing.size(), 2U) << preflight.dump();
    EXPECT_EQ(differing[1]["plays"], project / "b/kick.wav");
    EXPECT_EQ(differing[1]["beside"], work / "s/Audio Files/kick.wav");

    const ProcessResult converted = runQuorvel({"--convert", work / "s/s.ptx", work / "r/r.rpp"});
    ASSERT_TRUE(converted.succeeded()) << converted.output;
    EXPECT_THAT(converted.output, HasSubstr(fmt::format("2 audio files are taken from the paths that the session "
                                                        "recorded, outside its folder: '{}' (1), '{}' (1)",
                                                        project / "a", project / "b")));
    // The file name is the same in both messages, so only the full path shows which clip is meant.
    // Both have to be there, each against the same third file.
    for (const char* folder : {"a", "b"}) {
        EXPECT_THAT(
            converted.output,
            HasSubstr(fmt::format("'kick.wav' plays from '{}'; the file of that name beside the session, "
                                  "'{}', differs from it and does not play",
                                  project / (std::string(folder) + "/kick.wav"), work / "s/Audio Files/kick.wav")));
    }
}

// Runs once as a bundle and once linked. Either way the run succeeds, the clip stays on the
// timeline under its file name, and both the report and a later preflight name the file.
TEST_F(MediaOutcomes, AFileUnderAnAudioNameThatHoldsNoAudioKeepsItsClipOfflineAndIsNamed) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const Project project({{"a", "Media/good.wav"}, {"b", "Media/pointer.wav"}});
    test::writeWav(project / "Media/good.wav");
    // What version control leaves in place of a large file that it has not fetched.
    writeFileAtomically(project / "Media/pointer.wav", "version 1\noid sha256:4d7a\nsize 1234567\n");
    const TemporaryDirectory output;

    for (const bool standalone : {true, false}) {
        SCOPED_TRACE(standalone ? "standalone" : "linked");
        const std::string session = output / (standalone ? "bundle/s.ptx" : "linked/s.ptx");
        std::vector<std::string> arguments{"--convert", project.rpp(), session};
        if (!standalone) arguments.emplace_back("--no-standalone");
        const ProcessResult result = runQuorvel(arguments);
        ASSERT_TRUE(result.succeeded()) << result.output;
        // The messages below quote vers as the unknown format, which is the first four bytes of
        // the text written into pointer.wav. The two negative matchers make sure that the file is
        // not also reported as dropped from the pool.
        EXPECT_THAT(result.output, AllOf(HasSubstr("[Unreadable audio]: 1 file holds no audio that can be read"),
                                         HasSubstr("until each is replaced by its audio: pointer.wav"),
                                         Not(HasSubstr("left out of the pool")), Not(HasSubstr("not found in pool"))));
        // Its clips play as offline, so it is counted so, whether it was left out of the bundle or linked.
        EXPECT_THAT(result.output,
                    HasSubstr(standalone ? "'pointer.wav' — Invalid audio file: Unknown audio format: vers. Not "
                                           "copied into Audio Files/.\n"
                                         : "'pointer.wav' — Invalid audio file: Unknown audio format: vers. "
                                           "Linking as-is.\n"));
        // In the bundle good.wav is copied and pointer.wav is offline, which gives 1, 0, 1.
        // Linked, nothing is copied, while the offline file still counts.
        EXPECT_THAT(result.output, HasSubstr(standalone ? "Files: 1 copied, 0 converted, 1 offline"
                                                        : "Files: 0 copied, 0 converted, 1 offline"));

        const Json facts = test::outsideFacts(session);
        std::vector<std::string> played;
        for (const Json& track : facts["timeline"]["tracks"]) {
            for (const Json& clip : track["clips"]) played.push_back(clip["sourceFile"].get<std::string>());
        }
        // Several clips may play one file, so each name is reduced to one entry. The sort has to
        // come first, because unique drops only equal neighbours.
        std::ranges::sort(played);
        played.erase(std::unique(played.begin(), played.end()), played.end());
        EXPECT_EQ(played, (std::vector<std::string>{"good.wav", "pointer.wav"}));

        // Reads the written session instead of the project, so the unreadable file must still be
        // found from what the session recorded.
        const ProcessResult preflight = runQuorvel({"--preflight", session});
        const Json line = Json::parse(preflight.output);
        EXPECT_EQ(line["unreadable"], Json::array({"pointer.wav"})) << preflight.output;
        EXPECT_EQ(line["unreadableCount"], 1);
    }
}

/// The largest magnitude of the samples of a plain WAV file of 32-bit floats, or nothing for another file.
std::optional<float> peakOfFloatWav(const std::string& path) {
    const Bytes bytes = readFile(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Searches for the chunk names instead of walking the chunks, which suffices for a plain file
    // whose earlier bytes do not hold these words.
    const size_t format = text.find("fmt ");
    const size_t data = text.find("data");
    constexpr uint8_t floatFormat = 3;
    constexpr uint8_t floatBits = 32;
    // After the name and size of the chunk, 8 bytes, come the format tag at 8 and the bits per
    // sample at 22, so 24 bytes must be there before either is read. Only the low bytes are
    // compared. An extensible header begins its tag with 0xFE and so gives nothing.
    if (format == std::string_view::npos || data == std::string_view::npos || format + 24 > bytes.size() ||
        bytes[format + 8] != floatFormat || bytes[format + 22] != floatBits) {
        return std::nullopt;
    }
    // A float file without samples gives 0 and not nothing; the caller treats both as no peak.
    float peak = 0;
    // Skips the name and size of the chunk. Channels are not told apart, and the bound leaves out
    // an incomplete sample at the end.
    for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
        float sample = 0;
        // Copied byte by byte, since the samples need not lie at an address that is aligned for a
        // float.
        std::memcpy(&sample, bytes.data() + at, 4);
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

TEST_F(MediaOutcomes, ALossyFileThatDecodesAboveFullScaleBecomesFloatAndKeepsItsPeaks) {
    if (!findExecutable("ffmpeg") || !findExecutable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    const Project project({{"a", "Media/hot.mp3", "MP3"}});
    // A square wave just under full scale: its lossy decode rings above it at every edge.
    createDirectories(project / "Media");
    // The samples are +0.99 or -0.99 and change sign about every 54 samples (48000 / 441 / 2). The
    // source itself thus never reaches 1.0, and a higher peak can only come from coding and
    // decoding.
    const ProcessResult encoded = runProcess({*findExecutable("ffmpeg"), "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                              "aevalsrc=0.99*sgn(sin(2*PI*441*t)):s=48000:d=0.5", "-c:a", "libmp3lame",
                                              "-b:a", "128k", project / "Media/hot.mp3"});
    ASSERT_TRUE(encoded.succeeded()) << encoded.errors;
    const TemporaryDirectory output;

    const ProcessResult result = runQuorvel({"--convert", project.rpp(), output / "s.ptx"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    // The text stops inside the bracket, so whatever else the message says there is left open.
    EXPECT_THAT(result.output, HasSubstr("'hot.mp3' → 'Audio Files/hot_pt.wav' (transcoded mp3 → wav (32f, as a lossy "
                                         "decode may peak above full scale"));
    const std::string converted = output / "Audio Files/hot_pt.wav";
    ASSERT_TRUE(isRegularFile(converted));
    // Integer samples would be cut off at full scale. A converted file that is not float makes the
    // helper return nothing, which counts as 0 and fails here as well.
    EXPECT_GT(peakOfFloatWav(converted).value_or(0), 1.0F);
}

// A compressed file of another rate is resampled, and named so, as a WAV file of that rate is.
TEST_F(MediaOutcomes, ACompressedFileOfAnotherRateIsNamedAsResampled) {
    if (!findExecutable("ffmpeg") || !findExecutable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    // Both files share the stem low, so the report has to name them with their extensions for the
    // two to be told apart.
    const Project project({{"a", "Media/low.mp3", "MP3"}, {"b", "Media/low.wav"}});
    // ffmpeg does not create the folder of its output, and the project's constructor writes only
    // project.rpp.
    createDirectories(project / "Media");
    const ProcessResult encoded =
        runProcess({*findExecutable("ffmpeg"), "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                    "sine=f=440:d=0.2:sample_rate=22050", "-c:a", "libmp3lame", project / "Media/low.mp3"});
    ASSERT_TRUE(encoded.succeeded()) << encoded.errors;
    test::writeWav(project / "Media/low.wav", {.sampleRate = 22050});
    const TemporaryDirectory output;

    const ProcessResult result = runQuorvel({"--convert", project.rpp(), output / "s.ptx"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    for (const char* name : {"low.mp3", "low.wav"}) {
        EXPECT_THAT(result.output, HasSubstr(fmt::format(
                                       "⚠ [Sample rate]: File '{}' is 22050 Hz — was resampled to 48000 Hz.", name)));
    }
}

TEST_F(MediaOutcomes, CopiesThatRunBesideTheConversionsTakeTheNamesTheyWouldTakeAfterThem) {
    if (!findExecutable("ffmpeg") || !findExecutable("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    SKIP_WITHOUT_OUTSIDE_READERS();
    // Returns a pointer, so the project and its temporary folder live on with the caller.
    const auto project = [](const std::vector<std::string>& wavNames) {
        // The compressed file comes first in the project. Each WAV track is named after its file,
        // which lets the checks at the end look up a track by the name that was asked for.
        std::vector<Item> items{{"coded", "Media/song.mp3", "MP3"}};
        for (const std::string& name : wavNames) items.push_back({name, "Media/" + name});
        auto made = std::make_unique<Project>(items);
        createDirectories(*made / "Media");
        const ProcessResult encoded =
            runProcess({*findExecutable("ffmpeg"), "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "sine=f=440:d=0.2:sample_rate=48000", "-c:a", "libmp3lame", *made / "Media/song.mp3"});
        // EXPECT and not ASSERT, because ASSERT returns without a value, which a lambda that
        // returns the project cannot do.
        EXPECT_TRUE(encoded.succeeded()) << encoded.errors;
        for (size_t index = 0; index < wavNames.size(); ++index) {
            // The values 5 and 6 follow the order of the names, so a file can be recognised after
            // it was given another name.
            test::writeWav(*made / ("Media/" + wavNames[index]), {.channelValues = {static_cast<int32_t>(index + 5)}});
        }
        return made;
    };
    // Apart, and a copy that wants the converted file's name, which the conversion takes first either way.
    for (const auto& [names, written] :
         {std::pair{std::vector<std::string>{"a.wav", "b.wav"}, std::vector<std::string>{"a.wav", "b.wav"}},
          std::pair{std::vector<std::string>{"a.wav", "SONG_pt.wav"},
                    std::vector<std::string>{"a.wav", "SONG_pt_2.wav"}}}) {
        // In the second pair the copy wants SONG_pt.wav and the conversion song_pt.wav. They
        // differ only in case and would be one file on a file system that ignores case, so the
        // copy becomes SONG_pt_2.wav.
        const auto made = project(names);
        const TemporaryDirectory output;
        const ProcessResult result = runQuorvel({"--convert", made->rpp(), output / "s.ptx"});
        ASSERT_TRUE(result.succeeded()) << result.output;
        std::vector<std::string> files = listDirectory(output / "Audio Files");
        std::vector<std::string> wanted = written;
        // The converted file is expected in both cases, under its plain name. Both lists are
        // sorted, so only the set of names counts.
        wanted.emplace_back("song_pt.wav");
        std::ranges::sort(files);
        std::ranges::sort(wanted);
        EXPECT_EQ(files, wanted);
        for (size_t index = 0; index < written.size(); ++index) {
            // Looks up the new name but expects the value of the old one: SONG_pt_2.wav must hold
            // 6, the samples of SONG_pt.wav.
            EXPECT_EQ(test::readChannelValues(output / ("Audio Files/" + written[index])),
                      std::vector<int32_t>{static_cast<int32_t>(index + 5)})
                << written[index];
        }
        // From track to file. Clips of one track overwrite each other here, which loses nothing as
        // each track has a single item.
        std::map<std::string, std::string> playedBy;
        const Json facts = test::outsideFacts(output / "s.ptx");
        for (const Json& track : facts["timeline"]["tracks"]) {
            for (const Json& clip : track["clips"]) {
                playedBy[track["name"].get<std::string>()] = clip["sourceFile"].get<std::string>();
            }
        }
        EXPECT_EQ(playedBy["coded"], "song_pt.wav");
        // A renamed copy is of use only if its clip follows it: the track SONG_pt.wav has to play
        // SONG_pt_2.wav.
        EXPECT_EQ(playedBy[names[1]], written[1]);
    }
}

// Takes one project along two roads, straight to a session and through an exported file, and
// requires equal results. The direct session serves as the expected value, so nothing about the
// video has to be spelled out.
TEST_F(MediaOutcomes, AnAbsentVideoFileEndsTheInterchangeRoadAsItEndsTheDirectOne) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    // The video item lies on an audio track, among audio, and its file is not there.
    const Project project({{"a", "Media/t0.wav"}, {"a", "Media/clip.mov", "VIDEO"}, {"v", "Media/cut.mov", "VIDEO"}});
    test::writeWav(project / "Media/t0.wav");
    const TemporaryDirectory output;

    const ProcessResult direct = runQuorvel({"--convert", project.rpp(), output / "direct/s.ptx"});
    ASSERT_TRUE(direct.succeeded()) << direct.output;
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), output / "p.zel"}).succeeded());
    const Json exported = Json::parse(readTextFile(output / "p.zel"));
    std::vector<std::string> pooled;
    for (const Json& file : exported["session"]["poolFiles"])
        pooled.push_back(lastPathComponent(file["path"].get<std::string>()));
    // Files that do not exist stay in the pool, in the order of the items; dropped at the export,
    // they could not come back at the import.
    EXPECT_EQ(pooled, (std::vector<std::string>{"t0.wav", "clip.mov", "cut.mov"}));

    const ProcessResult carried = runQuorvel({"--import-zel", output / "p.zel", output / "carried/s.ptx"});
    ASSERT_TRUE(carried.succeeded()) << carried.output;
    const auto timeline = [](const std::string& session) {
        Json facts = test::outsideFacts(session)["timeline"];
        // The ids are left out of the comparison, as they may differ between two sessions with the
        // same content. All else in the timeline has to be equal.
        for (Json& track : facts["tracks"]) track.erase("id");
        return facts;
    };
    EXPECT_EQ(timeline(output / "carried/s.ptx"), timeline(output / "direct/s.ptx"));
    EXPECT_EQ(test::outsideFacts(output / "carried/s.ptx")["mixer"],
              test::outsideFacts(output / "direct/s.ptx")["mixer"]);
}

TEST_F(MediaOutcomes, EachRoadEndsWithTheFilesItCopiedConvertedAndLeftOffline) {
    const Project project({{"a", "Media/kept.wav"},
                           {"b", "Media/slow.wav"},
                           {"c", "Media/pair.L.wav"},
                           {"c", "Media/pair.R.wav"},
                           {"d", "Media/gone.wav"}});
    test::writeWav(project / "Media/kept.wav");
    test::writeWav(project / "Media/slow.wav", {.sampleRate = 44100});
    test::writeWav(project / "Media/pair.L.wav");
    test::writeWav(project / "Media/pair.R.wav");
    const TemporaryDirectory output;
    // One file is copied, one resampled, a split-mono pair merged into one, and one is not there.
    const ProcessResult there = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(there.succeeded()) << there.output;
    // Five sources give four results: kept.wav is copied, slow.wav and the merged pair make two
    // conversions, and gone.wav is offline. The line breaks in the pattern require the counts to
    // stand directly before the closing OK line.
    EXPECT_THAT(there.output, HasSubstr("\nFiles: 1 copied, 2 converted, 1 offline\nOK: session.ptx ("));
    // A second run keeps what the first made of the same sources.
    const ProcessResult again = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(again.succeeded()) << again.output;
    // Kept files count as neither copied nor converted, while the absent one is counted again in
    // each run.
    EXPECT_THAT(again.output, HasSubstr("\nFiles: 0 copied, 0 converted, 1 offline\nOK: session.ptx ("));

    const ProcessResult back =
        runQuorvel({"--convert", output / "session.ptx", output / "back/session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(back.succeeded()) << back.output;
    // The session holds three files that exist, the copy, the resampled file and the merged pair,
    // so the way back copies three. None needs converting, and gone.wav is still absent.
    EXPECT_THAT(back.output, AllOf(HasSubstr("Audio: copied 3, missing 1, copy-failed 0"),
                                   HasSubstr("\nFiles: 3 copied, 0 converted, 1 offline\nOK: session.rpp\n")));
}

}  // namespace
}  // namespace quorvel
