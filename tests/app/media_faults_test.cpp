// What the built program answers when the media of a conversion let it down: a disk that fills up under the bundle,
// files that a killed run left behind, a damaged header and a file that is no audio at all. And what a second run into
// the same folder writes again: only what has changed.

#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr size_t movieSize = 2'500'000;

/// A QuickTime movie of a second, `movieSize` bytes long: a movie header, and a media atom that holds no frames.
void writeMovie(const std::string& path) {
    Bytes movie;
    appendBE<uint32_t>(movie, 116);
    append(movie, "moov");
    appendBE<uint32_t>(movie, 108);
    append(movie, "mvhd");
    appendZeros(movie, 12);          // Version, flags and the two dates.
    appendBE<uint32_t>(movie, 600);  // Time scale.
    appendBE<uint32_t>(movie, 600);  // Duration.
    appendZeros(movie, 80);
    appendBE<uint32_t>(movie, movieSize - movie.size());
    append(movie, "mdat");
    movie.resize(movieSize);
    writeFileAtomically(path, movie);
}

/// A REAPER project in "src/" with one track per file, each of which is a mono WAV of `frames` unless the test
/// writes it otherwise; a pair named X.L.wav and X.R.wav plays on one stereo track. A ".mov" is a movie of
/// `movieSize`, and a ".flac" holds nothing that a decoder could read: `FakeFFmpeg` makes its samples.
struct Project {
    explicit Project(const std::vector<std::string>& fileNames, int64_t frames = 4800) {
        std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
        createDirectories(source / "Media");
        for (const std::string& name : fileNames) {
            std::string kind = "WAVE";
            if (name.ends_with(".mov")) {
                writeMovie(media(name));
                kind = "VIDEO";
            } else if (name.ends_with(".flac")) {
                writeFileAtomically(media(name), "fLaC");
                kind = "FLAC";
            } else {
                test::writeWav(media(name), {.frames = frames});
            }
            text += fmt::format(
                "  <TRACK\n    NAME \"{0}\"\n    <ITEM\n      POSITION 0\n      LENGTH 0.05\n      NAME \"{0}\"\n"
                "      <SOURCE {1}\n        FILE \"Media/{0}\"\n      >\n    >\n  >\n",
                name, kind);
        }
        writeFileAtomically(source / "project.rpp", text + ">\n");
    }

    std::string rpp() const { return source / "project.rpp"; }
    std::string media(std::string_view name) const { return source / ("Media/" + std::string(name)); }

    TemporaryDirectory source;
};

/// An ffmpeg first in the PATH for as long as it lives, which runs a shell script, and an ffprobe that finds nothing.
class FakeFFmpeg {
public:
    explicit FakeFFmpeg(std::string_view script) {
        for (const auto& [name, body] :
             {std::pair{"ffmpeg", script}, std::pair{"ffprobe", std::string_view("exit 1")}}) {
            writeFileAtomically(folder / name, fmt::format("#!/bin/sh\n{}\n", body));
            chmod((folder / name).c_str(), 0755);
        }
    }

    const TemporaryDirectory folder;

private:
    const test::ScopedVariable path_{"PATH", folder.path() + ":" + environmentVariable("PATH").value_or("")};
};

/// Runs the program without the user's stored settings, which could rename the media folders.
class MediaFaults : public ::testing::Test {
    const TemporaryDirectory home_;
    const test::ScopedVariable homeVariable_{"HOME", home_.path()};
    const test::ScopedVariable configVariable_{"XDG_CONFIG_HOME", home_.path()};
};

/// Every file below a folder, hidden ones too, by its path in the folder.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) paths.push_back(entry.path().string().substr(folder.size() + 1));
    }
    std::ranges::sort(paths);
    return paths;
}

std::vector<std::string> temporaryFilesBelow(const std::string& folder) {
    std::vector<std::string> paths = filesBelow(folder);
    std::erase_if(paths, [](const std::string& path) { return !lastPathComponent(path).starts_with(".quorvel-"); });
    return paths;
}

/// A small tmpfs for as long as it lives, where the system lets the test mount one.
class SmallDisk {
public:
    explicit SmallDisk(std::string_view size) {
        const std::string options = fmt::format("size={}", size);
        mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }

    bool isMounted() const { return mounted_; }
    std::string operator/(std::string_view name) const { return folder_ / name; }

private:
    TemporaryDirectory folder_;
    bool mounted_ = false;
};

TEST_F(MediaFaults, AFullDiskUnderTheBundleEndsOnItsCause) {
    // Three files of 1.4 MB each, of which a disk of 2 MB holds one; a movie of 2.5 MB; and a file that is decoded to
    // 3 MB.
    const Project project({"a.wav", "b.wav", "c.wav"}, 480'000);
    const Project film({"a.wav", "picture.mov"});
    const Project compressed({"long.flac"});
    const TemporaryDirectory roomy;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), roomy / "session.ptx"}).succeeded());
    ASSERT_TRUE(runQuorvel({"--convert", film.rpp(), roomy / "film/session.ptx"}).succeeded());
    {
        // A transcode that fails for another cause than its output links the original, and the run goes on.
        const FakeFFmpeg failing("echo 'cannot decode' >&2; exit 1");
        const ProcessResult result = runQuorvel({"--convert", compressed.rpp(), roomy / "linked/session.ptx"});
        EXPECT_TRUE(result.succeeded()) << result.output;
        EXPECT_THAT(result.output, HasSubstr("transcode failed on 'long.flac' — ffmpeg failed with status 1: cannot "
                                             "decode. Linking original."));
    }

    const SmallDisk disk("2m");
    if (!disk.isMounted()) GTEST_SKIP() << "no tmpfs can be mounted here, so the full disk is not tried";
    const FakeFFmpeg decoder(
        fmt::format("exec cat '{}'", test::writeWav(roomy / "decoded.wav", {.frames = 1'000'000})));
    const struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string says;  ///< What the report says before the run ends.
    } cases[] = {
        {{"--convert", project.rpp(), disk / "toPT/session.ptx"}, "toPT/session.ptx", "Could not copy"},
        {{"--convert", roomy / "session.ptx", disk / "toReaper/session.rpp", "--copyAllAudio"},
         "toReaper/session.rpp",
         "Copy: FAILED"},
        {{"--convert", roomy / "film/session.ptx", disk / "video/session.rpp", "--copyVideo"},
         "video/session.rpp",
         "Video 'picture.mov' was not copied"},
        {{"--convert", compressed.rpp(), disk / "transcoded/session.ptx"},
         "transcoded/session.ptx",
         "transcode failed on 'long.flac'"},
    };
    for (const Case& test : cases) {
        const ProcessResult result = runQuorvel(test.arguments);
        EXPECT_EQ(result.status, 1) << test.output;
        EXPECT_THAT(result.output, AllOf(HasSubstr(test.says), HasSubstr("ERROR: "),
                                         HasSubstr("could not be written, so the session was not written: "),
                                         HasSubstr("No space left on device"), Not(HasSubstr("OK:"))))
            << result.output;
        // The report comes first, and the cause last.
        EXPECT_LT(result.output.find(test.says), result.output.find("ERROR: ")) << test.output;
        EXPECT_FALSE(fileExists(disk / test.output)) << test.output;
        EXPECT_THAT(temporaryFilesBelow(disk / ""), IsEmpty());
    }

    // Once there is room, the same run completes.
    removeAll(disk / "toPT");
    const Project small({"a.wav"});
    EXPECT_TRUE(runQuorvel({"--convert", small.rpp(), disk / "toPT/session.ptx"}).succeeded());
}

TEST_F(MediaFaults, AFileThatIsNoAudioIsLinkedAndNeverCopiedOrConverted) {
    const Project project({"good.wav", "seven.wav", "text.wav", "gone.wav"});
    // One damaged byte of the rate, a text under an audio name, and a file that is missing as before.
    test::writeWav(project.media("seven.wav"), {.sampleRate = 7});
    writeFileAtomically(project.media("text.wav"), "These are notes, not audio.\n");
    removeAll(project.media("gone.wav"));
    const TemporaryDirectory output;

    const ProcessResult result = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    EXPECT_THAT(result.output,
                AllOf(HasSubstr("Could not read header of 'seven.wav' — Invalid audio file: seven.wav gives a sample "
                                "rate of 7 Hz, which no audio file has. Linking as-is."),
                      HasSubstr("Could not read header of 'text.wav'"), HasSubstr("1 file(s) are not on disk"),
                      Not(HasSubstr("transcode")), Not(HasSubstr("resampled"))));
    EXPECT_EQ(filesBelow(output.path()), (std::vector<std::string>{"Audio Files/good.wav", "session.ptx"}));

    // The other way, a session whose file has become text under its audio name.
    const std::string text = output / "Audio Files/good.wav";
    writeFileAtomically(text, "These are notes, not audio.\n");
    const TemporaryDirectory back;
    const ProcessResult toReaper =
        runQuorvel({"--convert", output / "session.ptx", back / "session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    EXPECT_THAT(toReaper.output, AllOf(HasSubstr("Audio: copied 0, missing 1, copy-failed 1"),
                                       HasSubstr("Could not read header of 'good.wav' — Invalid audio file: "),
                                       HasSubstr(". Linking as-is.")));
    EXPECT_EQ(filesBelow(back.path()), std::vector<std::string>{"session.rpp"});
    EXPECT_THAT(readTextFile(back / "session.rpp"), HasSubstr(fmt::format("FILE \"{}\"", text)));
}

// Files that are not on disk are named by their whole names, and a missing video is named and counted beside the
// audio, both ways.
TEST_F(MediaFaults, AbsentAudioAndVideoAreNamedAndCountedBothWays) {
    const Project project({"luna2.wav", "clip.mov"});
    for (const char* name : {"luna2.wav", "clip.mov"}) std::filesystem::remove(project.media(name));
    const TemporaryDirectory output;
    const ProcessResult there = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(there.succeeded()) << there.output;
    EXPECT_THAT(there.output,
                AllOf(HasSubstr("1 file(s) are not on disk — Pro Tools will link them by filename only (no Avid ID "
                                "match). Place the files into the session's Audio Files folder before opening the PTX "
                                "so PT can find them: luna2.wav\n"),
                      HasSubstr("[Offline video]: 1 video file(s) are not on disk — their clips will be offline in "
                                "Pro Tools until the files are relinked: clip.mov\n")));

    const ProcessResult back = runQuorvel({"--convert", output / "session.ptx", output / "back/session.rpp"});
    ASSERT_TRUE(back.succeeded()) << back.output;
    EXPECT_THAT(back.output, AllOf(HasSubstr("Audio: copied 0, missing 1, copy-failed 0 (of the 1 files that clips "
                                             "play)\n  missing: luna2.wav\n"),
                                   HasSubstr("Video: missing 1 (of the 1 files that video clips play)\n  missing: "
                                             "clip.mov\n")));

    // Once the video is where the session looks for it, nothing is said of it.
    createDirectories(output / "Video Files");
    writeMovie(output / "Video Files/clip.mov");
    const ProcessResult found = runQuorvel({"--convert", output / "session.ptx", output / "found/session.rpp"});
    ASSERT_TRUE(found.succeeded()) << found.output;
    EXPECT_THAT(found.output, AllOf(HasSubstr("  missing: luna2.wav\n"), Not(HasSubstr("Video: missing"))));
}

TEST_F(MediaFaults, AFileThatIsNoAudioIsNotCopiedIntoAREAPERProject) {
    const Project project({"good.wav", "seven.wav", "text.wav"});
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "session.ptx"}).succeeded());
    // The session's own files are damaged after it was written.
    test::writeWav(output / "Audio Files/seven.wav", {.sampleRate = 7});
    writeFileAtomically(output / "Audio Files/text.wav", "These are notes, not audio.\n");

    const ProcessResult result =
        runQuorvel({"--convert", output / "session.ptx", output / "back/session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    EXPECT_THAT(result.output, AllOf(HasSubstr("Could not read header of 'seven.wav'"),
                                     HasSubstr("Could not read header of 'text.wav'"),
                                     HasSubstr("Audio: copied 1, missing 0, copy-failed 2")));
    EXPECT_EQ(filesBelow(output / "back"), (std::vector<std::string>{"Media/good.wav", "session.rpp"}));
    EXPECT_THAT(readTextFile(output / "back/session.rpp"), HasSubstr(output / "Audio Files/text.wav"));
}

TEST_F(MediaFaults, ARunRemovesWhatKilledRunsLeftButNotWhatRunningOnesWrite) {
    const Project project({"a.wav"});
    const TemporaryDirectory output;
    pid_t ended = 4'000'000;
    while (kill(ended, 0) == 0 || errno != ESRCH) --ended;
    const std::string dead = fmt::format(".quorvel-{}-0.part", ended);
    const std::string live = fmt::format(".quorvel-{}-7.part", getpid());
    for (const std::string& folder : {output.path(), output / "Audio Files"}) {
        createDirectories(folder);
        for (const std::string& name : {dead, live, std::string(".quorvel-notes.part")}) {
            writeFileAtomically(joinPath(folder, name), "left behind");
        }
    }

    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "session.ptx"}).succeeded());
    EXPECT_EQ(temporaryFilesBelow(output.path()),
              (std::vector<std::string>{"" + live, ".quorvel-notes.part", "Audio Files/" + live,
                                        "Audio Files/.quorvel-notes.part"}));
}

TEST_F(MediaFaults, ATranscodeThatIsKilledLeavesOnlyWhatTheNextRunRemoves) {
    // The first file is decoded at once and waits under a temporary name for the second, whose decoder hangs.
    const Project project({"quick.flac", "hanging.flac"});
    const TemporaryDirectory output;
    const std::string audio = output / "Audio Files";
    const FakeFFmpeg decoder(
        fmt::format("case \"$*\" in *hanging*) [ -e '{0}' ] && {{ cat '{1}'; exec sleep 60; }};; "
                    "esac\nexec cat '{1}'",
                    output / "hang", test::writeWav(output / "decoded.wav")));
    writeFileAtomically(output / "hang", "");

    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(test::executablePath().c_str(), "quorvel", "--convert", project.rpp().c_str(),
              (output / "session.ptx").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int wait = 0; wait < 10'000 && listDirectory(audio).size() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The run and the decoder that it started.
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::vector<std::string> left = filesBelow(audio);
    EXPECT_EQ(left.size(), 2);
    EXPECT_EQ(temporaryFilesBelow(audio), left);

    removeAll(output / "hang");
    const ProcessResult again = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(again.succeeded()) << again.output;
    EXPECT_EQ(filesBelow(audio), (std::vector<std::string>{"hanging_sr48.wav", "quick_sr48.wav"}));
}

/// The inode of each file below a folder: a file that is written again gets a new one.
std::map<std::string, ino_t> inodesBelow(const std::string& folder) {
    std::map<std::string, ino_t> inodes;
    for (const std::string& path : filesBelow(folder)) {
        struct stat status {};
        stat(joinPath(folder, path).c_str(), &status);
        inodes[path] = status.st_ino;
    }
    return inodes;
}

TEST_F(MediaFaults, ASecondRunWritesOnlyWhatASourceChangeCallsFor) {
    const Project project({"a.wav", "b.wav", "G.L.wav", "G.R.wav"});
    const TemporaryDirectory output;
    const std::string ptx = output / "session.ptx";
    const std::string rppBack = output / "back/session.rpp";
    const auto convert = [&] {
        const ProcessResult toPT = runQuorvel({"--convert", project.rpp(), ptx});
        ASSERT_TRUE(toPT.succeeded()) << toPT.output;
        const ProcessResult toReaper = runQuorvel({"--convert", ptx, rppBack, "--copyAllAudio"});
        ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    };
    convert();
    const auto first = inodesBelow(output.path());
    ASSERT_TRUE(first.contains("Audio Files/G.wav"));
    ASSERT_TRUE(first.contains("back/Media/a.wav"));

    convert();
    auto second = inodesBelow(output.path());
    for (const char* written : {"session.ptx", "back/session.rpp"}) second.erase(written);
    for (const auto& [path, inode] : second) EXPECT_EQ(inode, first.at(path)) << path << " was written again";

    // A changed source of the same size, and a split-mono member, are made again, and so is what was made of them.
    test::writeWav(project.media("a.wav"), {.channelValues = {5}});
    test::writeWav(project.media("G.R.wav"), {.channelValues = {6}});
    convert();
    const auto third = inodesBelow(output.path());
    for (const auto& [path, inode] : second) {
        const bool changes = path.ends_with("a.wav") || path.ends_with("G.wav");
        EXPECT_EQ(inode != third.at(path), changes) << path;
    }
    EXPECT_EQ(test::readChannelValues(output / "Audio Files/a.wav"), std::vector<int32_t>{5});
    EXPECT_EQ(test::readChannelValues(output / "Audio Files/G.wav"), (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(test::readChannelValues(output / "back/Media/a.wav"), std::vector<int32_t>{5});
}

}  // namespace
}  // namespace quorvel
