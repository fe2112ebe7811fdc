// What the built program answers when the media of a conversion let it down: a disk that fills up under the bundle,
// files that a killed run left behind, a damaged header and a file that is no audio at all. And what a second run into
// the same folder writes again: only what has changed.

#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "convert/session_files.hpp"
#include "media/chunk_file.hpp"
#include "media/fixtures.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "support/collections.hpp"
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
using ::testing::IsEmpty;
using ::testing::Not;

constexpr size_t movieSize = 2'500'000;

/// A QuickTime movie of a second, `movieSize` bytes long: a movie header, and a media atom that holds no frames.
void writeMovie(const std::string& path) {
    Bytes movie = test::movieOfSeconds(1);
    appendBE<uint32_t>(movie, movieSize - movie.size());
    append(movie, "mdat");
    movie.resize(movieSize);
    writeFileAtomically(path, movie);
}

/// A REAPER project in "src/" with one track per file, each of which is a mono WAV of `frames` unless the test
/// writes it otherwise; a pair named X.L.wav and X.R.wav plays on one stereo track. A ".mov" is a movie of
/// `movieSize`, and a ".flac" or ".wv" holds nothing that a decoder could read: `FakeFFmpeg` makes its samples, or a
/// stand-in for wvunpack.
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
            } else if (name.ends_with(".wv")) {
                writeFileAtomically(media(name), "wvpk");
                kind = "WAVPACK";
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

/// A small tmpfs for as long as it lives, where the system lets the test mount one; or a ramfs, which keeps no
/// extended attributes, as the file systems of external drives keep none.
class SmallDisk {
public:
    explicit SmallDisk(std::string_view size) {
        const std::string options = fmt::format("size={}", size);
        mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    static SmallDisk withoutAttributes() { return SmallDisk(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }

    bool isMounted() const { return mounted_; }
    std::string operator/(std::string_view name) const { return folder_ / name; }
    const std::string& path() const { return folder_.path(); }

private:
    SmallDisk() { mounted_ = ::mount("ramfs", folder_.path().c_str(), "ramfs", 0, nullptr) == 0; }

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
        EXPECT_THAT(result.output,
                    AllOf(HasSubstr(test.says), HasSubstr("ERROR: "),
                          HasSubstr("could not be written, so the session was not written: "),
                          HasSubstr("No space left on device"), Not(HasSubstr("OK:")), Not(HasSubstr(".quorvel-"))))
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

TEST_F(MediaFaults, ACompressedFileThatNoDecoderTakesIsOfflineAndNoPipeOrFolderIsHandedToOne) {
    // One file that no decoder reads, and under names that are decoded two named pipes, which a decoder would wait on
    // for a writer, and a folder.
    const Project project({"a.wav", "damaged.flac", "pipe.flac", "folder.flac", "pipe.wv"});
    for (const char* pipe : {"pipe.flac", "pipe.wv"}) {
        removeAll(project.media(pipe));
        ASSERT_EQ(::mkfifo(project.media(pipe).c_str(), 0644), 0);
    }
    removeAll(project.media("folder.flac"));
    createDirectories(project.media("folder.flac"));
    const TemporaryDirectory output;
    const std::string zel = output / "project.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());

    // Decoders that note what they are given and decode nothing.
    const std::string given = output / "given.txt";
    const std::string failing = fmt::format("echo \"$@\" >> '{}'; echo 'cannot decode' >&2; exit 1", given);
    const FakeFFmpeg ffmpeg(failing);
    const std::string wvunpack = ffmpeg.folder / "wvunpack";
    writeFileAtomically(wvunpack, "#!/bin/sh\n" + failing + "\n");
    chmod(wvunpack.c_str(), 0755);
    const test::ScopedVariable wavpackDecoder("PT_WVUNPACK", wvunpack);

    const std::pair<std::string, std::vector<std::string>> roads[] = {
        {"standalone", {"--convert", project.rpp(), output / "standalone/s.ptx"}},
        {"linked", {"--convert", project.rpp(), output / "linked/s.ptx", "--no-standalone"}},
        {"from a .zel", {"--import-zel", zel, output / "zel/s.ptx"}},
    };
    for (const auto& [road, arguments] : roads) {
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        // Each is linked where it lies, which plays nothing, and so counted offline.
        EXPECT_THAT(run.output, HasSubstr(road == "linked" ? "Files: 0 copied, 0 converted, 4 offline"
                                                           : "Files: 1 copied, 0 converted, 4 offline"))
            << road << "\n"
            << run.output;
        for (const char* name : {"pipe.flac", "pipe.wv", "folder.flac"}) {
            EXPECT_THAT(run.output, HasSubstr(fmt::format("transcode failed on '{}' — '{}' is not a file that can be "
                                                          "read: a folder, a pipe or a device. Linking original.",
                                                          name, project.media(name))))
                << road;
        }
    }
    EXPECT_THAT(readTextFile(given),
                AllOf(HasSubstr("damaged.flac"), Not(HasSubstr("pipe.")), Not(HasSubstr("folder."))));
}

TEST_F(MediaFaults, AFileThatGoesWhileTheRunWorksIsNamedAndCountedOffline) {
    // The copies wait for the conversion, as a copy's name could be one that it takes, and the decoder removes a file
    // that the run has found and is yet to copy or link.
    const Project project({"a.wav", "x.flac", "x_gone.wav"});
    const TemporaryDirectory output;
    const std::string zel = output / "project.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());
    const FakeFFmpeg decoder(
        fmt::format("rm '{}'; exec cat '{}'", project.media("x_gone.wav"), test::writeWav(output / "decoded.wav")));

    const std::pair<std::string, std::vector<std::string>> roads[] = {
        {"standalone", {"--convert", project.rpp(), output / "standalone/s.ptx"}},
        {"linked", {"--convert", project.rpp(), output / "linked/s.ptx", "--no-standalone"}},
        {"from a .zel", {"--import-zel", zel, output / "zel/s.ptx"}},
    };
    for (const auto& [road, arguments] : roads) {
        test::writeWav(project.media("x_gone.wav"), {.frames = 4800});
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        EXPECT_THAT(run.output,
                    AllOf(HasSubstr("1 file went from the disk while the run worked — its clips stay in the session, "
                                    "offline under its name, until each is put back: x_gone.wav"),
                          HasSubstr(road == "linked" ? "Files: 0 copied, 1 converted, 1 offline"
                                                     : "Files: 1 copied, 1 converted, 1 offline")))
            << road << "\n"
            << run.output;
    }
}

TEST_F(MediaFaults, AFileCountedOfflineThatGoesWhileTheRunWorksIsCountedOnce) {
    // A text under an audio name, which no reader reads, and a file whose decoding fails are offline already when the
    // decoder removes them.
    const Project project({"a.wav", "x.flac", "text.wav", "failing.flac"});
    const TemporaryDirectory output;
    const std::string zel = output / "project.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());
    const FakeFFmpeg decoder(
        fmt::format("rm -f '{}'\ncase \"$*\" in *failing.flac*) rm -f '{}'; exit 1;; esac\n"
                    "exec cat '{}'",
                    project.media("text.wav"), project.media("failing.flac"), test::writeWav(output / "decoded.wav")));

    const std::pair<std::string, std::vector<std::string>> roads[] = {
        {"standalone", {"--convert", project.rpp(), output / "standalone/s.ptx"}},
        {"linked", {"--convert", project.rpp(), output / "linked/s.ptx", "--no-standalone"}},
        {"from a .zel", {"--import-zel", zel, output / "zel/s.ptx"}},
    };
    for (const auto& [road, arguments] : roads) {
        writeFileAtomically(project.media("text.wav"), "no audio");
        writeFileAtomically(project.media("failing.flac"), "fLaC");
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        EXPECT_THAT(run.output,
                    AllOf(HasSubstr("1 file holds no audio that can be read"),
                          HasSubstr("transcode failed on 'failing.flac'"), Not(HasSubstr("went from the disk")),
                          HasSubstr(road == "linked" ? "Files: 0 copied, 1 converted, 2 offline"
                                                     : "Files: 1 copied, 1 converted, 2 offline")))
            << road << "\n"
            << run.output;
    }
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
                                "rate of 7 Hz, which no audio file has. Not copied into Audio Files/."),
                      HasSubstr("Could not read header of 'text.wav'"), HasSubstr("1 file is not on disk"),
                      Not(HasSubstr("transcode")), Not(HasSubstr("resampled"))));
    EXPECT_EQ(filesBelow(output.path()), (std::vector<std::string>{"Audio Files/good.wav", "session.ptx"}));

    // The other way, a session whose file has become text under its audio name.
    const std::string text = output / "Audio Files/good.wav";
    writeFileAtomically(text, "These are notes, not audio.\n");
    const TemporaryDirectory back;
    const ProcessResult toReaper =
        runQuorvel({"--convert", output / "session.ptx", back / "session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    // The clips of the two files that were no audio stayed in the session, offline, and are not copied either.
    EXPECT_THAT(toReaper.output, AllOf(HasSubstr("Audio: copied 0, missing 1, copy-failed 3"),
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
                AllOf(HasSubstr("1 file is not on disk — Pro Tools will link it by filename only (no Avid ID "
                                "match). Place the files into the session's Audio Files folder before opening the PTX "
                                "so PT can find them: luna2.wav\n"),
                      HasSubstr("[Offline video]: 1 video file is not on disk — their clips will be offline in "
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
    // By their names, one of a process that has ended and one of this one; neither tells whether a run still writes.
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

    // While another process holds the lock of the media folder, as a run that writes there does, its files stay.
    const int holder = open((output / "Audio Files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "session.ptx", "--no-standalone"}).succeeded());
    std::vector<std::string> held{".quorvel-notes.part", "Audio Files/" + dead, "Audio Files/" + live,
                                  "Audio Files/.quorvel-notes.part"};
    std::ranges::sort(held);
    EXPECT_EQ(temporaryFilesBelow(output.path()), held);
    close(holder);

    // A run that copies nothing into the media folder still clears it.
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "session.ptx", "--no-standalone"}).succeeded());
    EXPECT_EQ(temporaryFilesBelow(output.path()),
              (std::vector<std::string>{".quorvel-notes.part", "Audio Files/.quorvel-notes.part"}));
    EXPECT_FALSE(fileExists(output / "Audio Files/a.wav"));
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

    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = test::startQuorvel({"--convert", project.rpp(), output / "session.ptx"}, null);
    close(null);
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

/// Converts a project into `output` and back three times, its sources changed before the third.
void writeOnlyWhatASourceChangeCallsFor(const std::string& output) {
    const Project project({"a.wav", "b.wav", "G.L.wav", "G.R.wav", "slow.wav"});
    test::writeWav(project.media("slow.wav"), {.sampleRate = 44100});
    const std::string ptx = joinPath(output, "session.ptx");
    const std::string rppBack = joinPath(output, "back/session.rpp");
    const auto convert = [&] {
        const ProcessResult toPT = runQuorvel({"--convert", project.rpp(), ptx});
        ASSERT_TRUE(toPT.succeeded()) << toPT.output;
        const ProcessResult toReaper = runQuorvel({"--convert", ptx, rppBack, "--copyAllAudio"});
        ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    };
    convert();
    const auto first = inodesBelow(output);
    ASSERT_TRUE(first.contains("Audio Files/G.wav"));
    ASSERT_TRUE(first.contains("back/Media/a.wav"));
    ASSERT_TRUE(first.contains("Audio Files/slow_sr48.wav"));

    convert();
    auto second = inodesBelow(output);
    for (const char* written : {"session.ptx", "back/session.rpp"}) second.erase(written);
    for (const auto& [path, inode] : second) EXPECT_EQ(inode, first.at(path)) << path << " was written again";

    // A changed source of the same size, and a split-mono member, are made again, and so is what was made of them:
    // beside the older files, which the older sessions play until they are replaced, and which other sessions may.
    test::writeWav(project.media("a.wav"), {.channelValues = {5}});
    test::writeWav(project.media("G.R.wav"), {.channelValues = {6}});
    convert();
    auto third = inodesBelow(output);
    for (const auto& [path, inode] : second) {
        EXPECT_EQ(inode, third.at(path)) << path << " was written again";
        third.erase(path);
    }
    for (const char* written : {"session.ptx", "back/session.rpp"}) third.erase(written);
    EXPECT_THAT(third,
                ::testing::ElementsAre(::testing::Key("Audio Files/G_2.wav"), ::testing::Key("Audio Files/a_2.wav"),
                                       ::testing::Key("back/Media/G_2.wav"), ::testing::Key("back/Media/a_2.wav")));
    EXPECT_EQ(test::readChannelValues(joinPath(output, "Audio Files/a.wav")), std::vector<int32_t>{1});
    EXPECT_EQ(test::readChannelValues(joinPath(output, "Audio Files/a_2.wav")), std::vector<int32_t>{5});
    EXPECT_EQ(test::readChannelValues(joinPath(output, "Audio Files/G_2.wav")), (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(test::readChannelValues(joinPath(output, "back/Media/a_2.wav")), std::vector<int32_t>{5});
}

TEST_F(MediaFaults, ASecondRunWritesOnlyWhatASourceChangeCallsFor) {
    const TemporaryDirectory output;
    writeOnlyWhatASourceChangeCallsFor(output.path());
}

TEST_F(MediaFaults, WithoutExtendedAttributesASecondRunWritesOnlyWhatASourceChangeCallsFor) {
    const SmallDisk disk = SmallDisk::withoutAttributes();
    if (!disk.isMounted())
        GTEST_SKIP() << "no ramfs can be mounted here, so a disk without extended attributes is not tried";
    writeOnlyWhatASourceChangeCallsFor(disk.path());
}

TEST_F(MediaFaults, AWavCutShortIsNamedOnEachRoadAndInThePreflight) {
    const Project project({"a.wav", "head.wav", "stub.wav", "long.wav"});
    const Bytes whole = readFile(project.media("a.wav"));
    writeFileAtomically(project.media("head.wav"), ByteView(whole).first(40));
    writeFileAtomically(project.media("stub.wav"), ByteView(whole).first(30));
    // A data chunk that claims ten times what the file holds.
    Bytes lying = whole;
    const size_t data = asText(lying).find("data");
    ASSERT_NE(data, std::string_view::npos);
    const uint32_t held = readLE<uint32_t>(lying, data + 4).value();
    writeLE<uint32_t>(lying, data + 4, held * 10);
    writeFileAtomically(project.media("long.wav"), lying);

    const TemporaryDirectory output;
    const ProcessResult toPT = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    ASSERT_TRUE(toPT.succeeded()) << toPT.output;
    EXPECT_THAT(toPT.output,
                AllOf(HasSubstr("Could not read header of 'head.wav' — Invalid audio file: Cut short inside its "
                                "header, at 40 bytes. Not copied into Audio Files/."),
                      HasSubstr("Could not read header of 'stub.wav' — Invalid audio file: Cut short inside its "
                                "header, at 30 bytes"),
                      HasSubstr("offline under their names, until each is replaced by its audio: head.wav, stub.wav"),
                      HasSubstr("'long.wav' is cut short — its header claims 48000 samples, and it holds 4800"),
                      Not(HasSubstr("bit depth"))));
    EXPECT_EQ(filesBelow(output / "Audio Files"), (std::vector<std::string>{"a.wav", "long.wav"}));

    const Json preflight = parseJson(runQuorvel({"--preflight", output / "session.ptx"}).output);
    EXPECT_EQ(preflight["unreadable"], Json({"head.wav", "stub.wav"})) << preflight.dump();
    EXPECT_EQ(preflight["cutShort"], Json({"long.wav"})) << preflight.dump();

    const ProcessResult toReaper =
        runQuorvel({"--convert", output / "session.ptx", output / "back/session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    EXPECT_THAT(toReaper.output,
                AllOf(HasSubstr("Could not read header of 'head.wav'"), HasSubstr("'long.wav' is cut short")));
    EXPECT_FALSE(fileExists(output / "back/Media/head.wav"));

    // Linked where they lie, they are named all the same.
    const ProcessResult linked = runQuorvel({"--convert", output / "session.ptx", output / "linked/session.rpp"});
    ASSERT_TRUE(linked.succeeded()) << linked.output;
    EXPECT_THAT(linked.output, AllOf(HasSubstr("Could not read header of 'head.wav' — Invalid audio file: Cut short "
                                               "inside its header, at 40 bytes. Linking as-is."),
                                     HasSubstr("Could not read header of 'stub.wav'"),
                                     HasSubstr("'long.wav' is cut short"), Not(HasSubstr("'a.wav'"))));
}

/// A mono 16-bit file at 48 kHz of one header family, whose header claims `claimed` frames and which holds `held`.
struct Family {
    std::string extension;
    Bytes (*write)(int64_t claimed, int64_t held);
};

Bytes monoFormat() {
    Bytes format;
    appendLE<uint16_t>(format, 1);  // PCM.
    appendLE<uint16_t>(format, 1);
    appendLE<uint32_t>(format, 48000);
    appendLE<uint32_t>(format, 96000);
    appendLE<uint16_t>(format, 2);
    appendLE<uint16_t>(format, 16);
    return format;
}

Bytes heldSamples(int64_t frames) { return Bytes(static_cast<size_t>(frames) * 2, 0x10); }

Bytes lyingWav(int64_t claimed, int64_t held) {
    Bytes file = toBytes("RIFF....WAVE");
    append(file, riffChunk("fmt ", monoFormat()));
    append(file, "data");
    appendLE<uint32_t>(file, static_cast<uint32_t>(claimed * 2));
    append(file, heldSamples(held));
    return file;
}

Bytes lyingRF64(int64_t claimed, int64_t held) {
    Bytes ds64(28);
    writeLE<uint64_t>(ds64, 8, static_cast<uint64_t>(claimed) * 2);
    Bytes file = toBytes("RF64");
    appendLE<uint32_t>(file, sizeInDS64);
    append(file, "WAVE");
    append(file, riffChunk("ds64", ds64));
    append(file, riffChunk("fmt ", monoFormat()));
    append(file, "data");
    appendLE<uint32_t>(file, sizeInDS64);
    append(file, heldSamples(held));
    return file;
}

Bytes lyingW64(int64_t claimed, int64_t held) {
    const Bytes tail = bytesFromHex("F3ACD311 8CD100C0 4F8EDB8A").value();
    const auto chunk = [&](std::string_view id, uint64_t bodySize) {
        Bytes header = toBytes(id);
        append(header, tail);
        appendLE<uint64_t>(header, bodySize + 24);
        return header;
    };
    Bytes body = toBytes("wave");
    append(body, tail);
    append(body, chunk("fmt ", 16));
    append(body, monoFormat());
    append(body, chunk("data", static_cast<uint64_t>(claimed) * 2));
    append(body, heldSamples(held));
    Bytes file = bytesFromHex("72696666 2E91CF11 A5D628DB 04C10000").value();
    appendLE<uint64_t>(file, body.size() + 24);
    append(file, body);
    return file;
}

Bytes lyingAIFF(std::string_view form, int64_t claimed, int64_t held) {
    Bytes common;
    appendBE<int16_t>(common, 1);
    appendBE<uint32_t>(common, static_cast<uint32_t>(claimed));
    appendBE<int16_t>(common, 16);
    append(common, bytesFromHex("400E BB80000000000000").value());            // 48000 as an 80-bit float.
    if (form == "AIFC") append(common, bytesFromHex("4E4F4E45 00").value());  // "NONE" and an empty name.
    if (common.size() % 2 != 0) appendZeros(common, 1);
    Bytes sound(8);
    append(sound, heldSamples(held));
    Bytes chunks;
    for (const auto& [id, chunkBody] : {std::pair{"COMM", common}, std::pair{"SSND", sound}}) {
        append(chunks, id);
        appendBE<uint32_t>(chunks, static_cast<uint32_t>(chunkBody.size()));
        append(chunks, chunkBody);
    }
    Bytes file = toBytes("FORM");
    appendBE<uint32_t>(file, static_cast<uint32_t>(chunks.size() + 4));
    append(file, form);
    append(file, chunks);
    return file;
}

/// A session in `folder` that plays files of these names from its "Audio Files", each of which is a mono WAV of 20000
/// frames when it is written, for the test to replace.
std::string sessionPlaying(const std::vector<std::string>& names, const std::string& folder) {
    const Project project(names);
    for (const std::string& name : names) test::writeWav(project.media(name), {.frames = 20'000});
    const std::string ptx = joinPath(folder, "session.ptx");
    EXPECT_TRUE(runQuorvel({"--convert", project.rpp(), ptx}).succeeded());
    return ptx;
}

TEST_F(MediaFaults, EveryHeaderFamilyThatLiesIsNamedAlikeOnEveryRoadAndInThePreflight) {
    const Family families[] = {
        {"wav", lyingWav},
        {"rf64.wav", lyingRF64},
        {"w64", lyingW64},
        {"aif", [](int64_t claimed, int64_t held) { return lyingAIFF("AIFF", claimed, held); }},
        {"aifc", [](int64_t claimed, int64_t held) { return lyingAIFF("AIFC", claimed, held); }},
    };
    // Each family claims ten times what it holds, holds ten times what it claims, and is cut inside its header.
    const auto writeLies = [&](const auto& pathOf) {
        for (const Family& family : families) {
            writeFileAtomically(pathOf("short." + family.extension), family.write(200'000, 20'000));
            writeFileAtomically(pathOf("long." + family.extension), family.write(20'000, 200'000));
            writeFileAtomically(pathOf("head." + family.extension), ByteView(family.write(20'000, 20'000)).first(30));
        }
    };
    std::vector<std::string> names;
    for (const char* lie : {"short.", "long.", "head."}) {
        for (const Family& family : families) names.push_back(lie + family.extension);
    }
    const auto expectNamed = [&](const ProcessResult& run, const std::string& road) {
        ASSERT_TRUE(run.succeeded()) << road << run.output;
        for (const Family& family : families) {
            const std::string& extension = family.extension;
            EXPECT_THAT(run.output, HasSubstr(fmt::format("'short.{}' is cut short — its header claims 200000 samples, "
                                                          "and it holds 20000",
                                                          extension)))
                << road;
            EXPECT_THAT(run.output, HasSubstr(fmt::format("Could not read header of 'head.{}'", extension))) << road;
            EXPECT_THAT(run.output, AllOf(Not(HasSubstr("'long." + extension + "' is cut short")),
                                          Not(HasSubstr("header of 'long." + extension))))
                << road;
        }
    };

    // From REAPER, standalone and linked.
    const Project project(names);
    writeLies([&](const std::string& name) { return project.media(name); });
    const TemporaryDirectory output;
    expectNamed(runQuorvel({"--convert", project.rpp(), output / "standalone/session.ptx"}), "standalone");
    expectNamed(runQuorvel({"--convert", project.rpp(), output / "linked/session.ptx", "--no-standalone"}), "linked");

    // To REAPER, from a session whose files held what they claimed when it was written and lie now.
    const std::string ptx = sessionPlaying(names, output / "honest");
    writeLies([&](const std::string& name) { return output / ("honest/Audio Files/" + name); });
    const Json preflight = parseJson(runQuorvel({"--preflight", ptx}).output);
    std::vector<std::string> cutShort;
    std::vector<std::string> unreadable;
    for (const Family& family : families) {
        cutShort.push_back("short." + family.extension);
        unreadable.push_back("head." + family.extension);
    }
    std::ranges::sort(cutShort);
    std::ranges::sort(unreadable);
    const auto sorted = [](const Json& list) {
        std::vector<std::string> names = list.get<std::vector<std::string>>();
        std::ranges::sort(names);
        return names;
    };
    EXPECT_EQ(sorted(preflight["cutShort"]), cutShort) << preflight.dump();
    EXPECT_EQ(sorted(preflight["unreadable"]), unreadable) << preflight.dump();
    expectNamed(runQuorvel({"--convert", ptx, output / "back/linked.rpp"}), "to REAPER, linked");
    expectNamed(runQuorvel({"--convert", ptx, output / "back/copied.rpp", "--copyAllAudio"}), "to REAPER, copied");
}

/// A session converted to a REAPER project that links its files, or copies them.
ProcessResult runToREAPER(const std::string& ptx, const std::string& rpp, bool copies) {
    std::vector<std::string> arguments{"--convert", ptx, rpp};
    if (copies) arguments.emplace_back("--copyAllAudio");
    return runQuorvel(arguments);
}

TEST_F(MediaFaults, AFileThatGoesWhileTheRunToREAPERWorksIsNamedAndCountedOffline) {
    // The prober, asked of a file that no header reader reads, removes a file that the run has found.
    const TemporaryDirectory output;
    const std::string ptx = sessionPlaying({"a.wav", "gone.wav", "text.wav"}, output / "session");
    const std::string audio = output / "session/Audio Files";
    writeFileAtomically(joinPath(audio, "text.wav"), "no audio");
    const TemporaryDirectory tools;
    writeFileAtomically(tools / "ffprobe", fmt::format("#!/bin/sh\nrm -f '{}/gone.wav'\nexit 1\n", audio));
    chmod((tools / "ffprobe").c_str(), 0755);
    const test::ScopedVariable path("PATH", tools.path() + ":" + environmentVariable("PATH").value_or(""));

    for (const bool copies : {false, true}) {
        test::writeWav(joinPath(audio, "gone.wav"), {.frames = 20'000});
        const ProcessResult run = runToREAPER(ptx, output / fmt::format("back{}/session.rpp", copies), copies);
        ASSERT_TRUE(run.succeeded()) << run.output;
        EXPECT_THAT(run.output, AllOf(HasSubstr("'gone.wav' went from the disk while the run worked: its items play "
                                                "nothing in REAPER until it is put back"),
                                      HasSubstr(copies ? "Files: 1 copied, 0 converted, 1 offline"
                                                       : "Files: 0 copied, 0 converted, 1 offline")))
            << run.output;
    }
}

TEST_F(MediaFaults, AHeaderThatClaimsNoSamplesOfThoseThatFollowItIsRefusedByNameOnEveryRoad) {
    // What a recorder leaves when it stops before it writes its sizes: each header kind claims no samples and 20000
    // follow it. Beside them, files that hold no samples indeed, and the two sides of a recording cut so.
    const auto withSizeAt = [](Bytes file, size_t offset, bool isBigEndian) {
        if (isBigEndian) {
            for (size_t i = 0; i < 4; ++i) file[offset + i] = 0;
        } else {
            writeLE<uint32_t>(file, offset, 0);
        }
        return file;
    };
    Bytes tagged = lyingWav(0, 0);
    append(tagged, riffChunk("LIST", toBytes("INFOnote")));
    const std::vector<std::pair<std::string, Bytes>> open = {
        {"open.wav", lyingWav(0, 20'000)},
        // The size in "ds64" and that of "data" both 0.
        {"open.rf64.wav", withSizeAt(lyingRF64(0, 20'000), 76, false)},
        {"open.w64", lyingW64(0, 20'000)},
        {"open.aif", lyingAIFF("AIFF", 0, 20'000)},
        // The size of "SSND" 0 as well.
        {"open.aifc", withSizeAt(lyingAIFF("AIFC", 0, 20'000), 48, true)},
    };
    const std::vector<std::pair<std::string, Bytes>> empty = {{"empty.wav", lyingWav(0, 0)}, {"tagged.wav", tagged}};
    std::vector<std::string> names;
    for (const auto& [name, content] : open) names.push_back(name);
    for (const auto& [name, content] : empty) names.push_back(name);
    const auto writeAll = [&](const auto& pathOf) {
        for (const auto& files : {open, empty}) {
            for (const auto& [name, content] : files) writeFileAtomically(pathOf(name), content);
        }
    };
    const auto expectNamed = [&](const ProcessResult& run, const std::string& road,
                                 const std::vector<std::string>& sides = {}) {
        ASSERT_TRUE(run.succeeded()) << road << run.output;
        std::vector<std::string> refused = sides;
        for (const auto& [name, content] : open) refused.push_back(name);
        for (const std::string& name : refused) {
            EXPECT_THAT(run.output, HasSubstr(fmt::format("Could not read header of '{}' — Invalid audio file: Its "
                                                          "header claims no samples, and ",
                                                          name)))
                << road << run.output;
        }
        for (const auto& [name, content] : empty) {
            EXPECT_THAT(run.output, Not(HasSubstr("header of '" + name))) << road;
        }
        EXPECT_THAT(run.output, Not(HasSubstr("Merged"))) << road;
    };

    // A merge of the sides would be a file of no samples.
    const std::vector<std::string> sides{"side.L.wav", "side.R.wav"};
    std::vector<std::string> projectNames = names;
    projectNames.insert(projectNames.end(), sides.begin(), sides.end());
    const Project project(projectNames);
    writeAll([&](const std::string& name) { return project.media(name); });
    for (const std::string& side : sides) writeFileAtomically(project.media(side), lyingWav(0, 20'000));
    const TemporaryDirectory output;
    const ProcessResult standalone = runQuorvel({"--convert", project.rpp(), output / "standalone/session.ptx"});
    expectNamed(standalone, "standalone", sides);
    EXPECT_THAT(standalone.output, HasSubstr("Files: 2 copied, 0 converted, 7 offline"));
    EXPECT_EQ(filesBelow(output / "standalone/Audio Files"), (std::vector<std::string>{"empty.wav", "tagged.wav"}));
    const ProcessResult linked =
        runQuorvel({"--convert", project.rpp(), output / "linked/session.ptx", "--no-standalone"});
    expectNamed(linked, "linked", sides);
    EXPECT_THAT(linked.output, HasSubstr("Files: 0 copied, 0 converted, 7 offline"));

    const std::string ptx = sessionPlaying(names, output / "honest");
    writeAll([&](const std::string& name) { return output / ("honest/Audio Files/" + name); });
    std::vector<std::string> unreadable = parseJson(runQuorvel({"--preflight", ptx}).output)["unreadable"];
    std::ranges::sort(unreadable);
    std::vector<std::string> openNames(names.begin(), names.begin() + std::ssize(open));
    std::ranges::sort(openNames);
    EXPECT_EQ(unreadable, openNames);
    expectNamed(runQuorvel({"--convert", ptx, output / "back/linked.rpp"}), "to REAPER, linked");
    expectNamed(runQuorvel({"--convert", ptx, output / "back/copied.rpp", "--copyAllAudio"}), "to REAPER, copied");
}

/// A WAV file of 48 kHz whose format chunk is `format` (of at least 16 bytes), and whose samples are `dataSize` zeros.
Bytes wavOf(Bytes format, uint16_t channels, uint16_t bits, size_t dataSize) {
    writeLE<uint16_t>(format, 2, channels);
    writeLE<uint32_t>(format, 4, 48000);
    writeLE<uint16_t>(format, 14, bits);
    Bytes file = toBytes("RIFF....WAVE");
    append(file, riffChunk("fmt ", format));
    append(file, riffChunk("data", Bytes(dataSize)));
    return file;
}

TEST_F(MediaFaults, AHeaderThatNoFileCanHaveIsUnreadableAndTheRestOfTheRunGoesOn) {
    Bytes extensible = monoFormat();
    writeLE<uint16_t>(extensible, 0, 0xFFFE);
    appendLE<uint16_t>(extensible, 22);
    appendLE<uint16_t>(extensible, 16);
    appendLE<uint32_t>(extensible, 4);
    appendLE<uint16_t>(extensible, 1);  // PCM, in a GUID that is no format's.
    append(extensible, "not a format");
    appendZeros(extensible, 2);
    const std::pair<std::string, Bytes> faults[] = {
        // 65535 channels, of which 9600 bytes are not one frame.
        {"ch65535.wav", wavOf(monoFormat(), 65535, 16, 9600)},
        {"subformat.wav", wavOf(extensible, 1, 16, 9600)},
        {"int64.wav", wavOf(monoFormat(), 1, 64, 9600)},
    };
    std::vector<std::string> names{"a.wav"};
    for (const auto& [name, content] : faults) names.push_back(name);
    const auto expectNamed = [&](const ProcessResult& run) {
        ASSERT_TRUE(run.succeeded()) << run.output;
        for (const auto& [name, content] : faults) {
            EXPECT_THAT(run.output, HasSubstr("Could not read header of '" + name + "'")) << run.output;
        }
        EXPECT_THAT(run.output, Not(HasSubstr("Could not read header of 'a.wav'")));
    };

    const Project project(names);
    for (const auto& [name, content] : faults) writeFileAtomically(project.media(name), content);
    const TemporaryDirectory output;
    const ProcessResult toPT = runQuorvel({"--convert", project.rpp(), output / "session.ptx"});
    expectNamed(toPT);
    EXPECT_THAT(toPT.output, HasSubstr("offline under their names, until each is replaced by its audio: ch65535.wav, "
                                       "subformat.wav, int64.wav"));
    EXPECT_EQ(filesBelow(output / "Audio Files"), std::vector<std::string>{"a.wav"});

    const std::string ptx = sessionPlaying(names, output / "played");
    for (const auto& [name, content] : faults) writeFileAtomically(output / ("played/Audio Files/" + name), content);
    const Json preflight = parseJson(runQuorvel({"--preflight", ptx}).output);
    EXPECT_EQ(preflight["unreadable"], Json({"ch65535.wav", "subformat.wav", "int64.wav"})) << preflight.dump();
    expectNamed(runQuorvel({"--convert", ptx, output / "back/session.rpp"}));
}

/// The source files of the clips of each track of a session, as `ptx-facts` reads them.
std::map<std::string, std::set<std::string>> sourcesByTrack(const std::string& ptx) {
    std::map<std::string, std::set<std::string>> sources;
    const Json facts = test::outsideFacts(ptx);
    if (facts.is_null()) return sources;
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& clip : track["clips"]) sources[track["name"]].insert(clip["sourceFile"].get<std::string>());
    }
    return sources;
}

TEST_F(MediaFaults, AFileWiderThanASessionCanEnterIsOfflineOnEveryRoadThatWritesOne) {
    if (!test::haveOutsideReaders()) GTEST_SKIP() << test::missingOutsideReaders();
    // Whole frames of 300 channels: a sound file, but its pool entry gives its channels in one byte.
    const Bytes wide = wavOf(monoFormat(), 300, 16, 300 * 2 * 4);
    const std::vector<std::string> names{"a.wav", "wide.wav"};
    const Project project(names);
    writeFileAtomically(project.media("wide.wav"), wide);
    const TemporaryDirectory output;
    const std::string played = sessionPlaying(names, output / "played");
    writeFileAtomically(output / "played/Audio Files/wide.wav", wide);
    const std::string zel = output / "played/session.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", played, zel}).succeeded());
    const std::string spot = output / "spot.json";
    Json tracks = Json::array();
    for (const std::string& name : names) {
        tracks.push_back({{"targetName", name},
                          {"itemChunks",
                           {fmt::format("<ITEM\nPOSITION 0\nLENGTH 0.05\n<SOURCE WAVE\nFILE \"{}\"\n>\n>\n",
                                        project.media(name))}}});
    }
    writeFileAtomically(spot, Json{{"sampleRate", 48000}, {"tracks", tracks}}.dump());

    const std::pair<std::string, std::vector<std::string>> roads[] = {
        {"standalone", {"--convert", project.rpp(), output / "standalone/s.ptx"}},
        {"linked", {"--convert", project.rpp(), output / "linked/s.ptx", "--no-standalone"}},
        {"from a .zel", {"--import-zel", zel, output / "zel/s.ptx", "--no-standalone"}},
        {"spot", {"--spot-build", spot, output / "spot/s.ptx"}},
    };
    for (const auto& [road, arguments] : roads) {
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("'wide.wav' has 300 channels, more than the 255 that a session can enter of "
                                          "one file: it is entered offline under its name"))
            << road;
        // Counted as offline, and not taken into the bundle, where the session could not play it (spot mode counts no
        // files).
        if (road != "spot") {
            EXPECT_THAT(run.output, HasSubstr(road == "standalone" ? "Files: 1 copied, 0 converted, 1 offline"
                                                                   : "Files: 0 copied, 0 converted, 1 offline"))
                << road;
        }
        const std::string& ptx = arguments[2];
        EXPECT_FALSE(fileExists(parentPath(ptx) + "/Audio Files/wide.wav")) << road;
        EXPECT_THAT(test::ptxInspectFaults(ptx), IsEmpty()) << road;
        // Both tracks keep their clips, each playing its own file.
        const auto sources = sourcesByTrack(ptx);
        EXPECT_EQ(valueOr(sources, "a.wav"), std::set<std::string>{"a.wav"}) << road;
        EXPECT_EQ(valueOr(sources, "wide.wav"), std::set<std::string>{"wide.wav"}) << road;
    }
}

/// The files that a REAPER project's items play, as its FILE lines name them.
std::vector<std::string> filesPlayedBy(const std::string& rpp) {
    std::vector<std::string> files;
    const Bytes text = readFile(rpp);
    for (const std::string_view line : splitLines(asText(text))) {
        const size_t at = line.find("FILE ");
        if (at == std::string_view::npos) continue;
        std::string_view file = line.substr(at + 5);
        if (file.starts_with('"')) file = file.substr(1, file.size() - 2);
        files.emplace_back(file);
    }
    return files;
}

// The two sides of a split-mono recording, of different lengths and panned hard apart on one track: the session
// plays each on its own channel of a stereo track, and the project made of that session plays each file whole, as a
// merge of them would cut the longer.
TEST_F(MediaFaults, TheSidesOfASplitMonoPairThatDifferInLengthKeepBothChannelsWholeBothWays) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    std::string text =
        "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n  <TRACK\n    NAME S\n    NCHAN 2\n";
    for (const auto& [side, pan, frames] : {std::tuple{"L", -1, 9600}, std::tuple{"R", 1, 8000}}) {
        test::writeWav(folder / fmt::format("Media/G.{}.wav", side), {.frames = frames});
        text += fmt::format(
            "    <ITEM\n      LENGTH 0.15\n      LOOP 0\n      VOLPAN 1 {} 1 -1\n      <SOURCE WAVE\n"
            "        FILE \"Media/G.{}.wav\"\n      >\n    >\n",
            pan, side);
    }
    writeFileAtomically(folder / "p.rpp", text + "  >\n>\n");

    const ProcessResult there = runQuorvel({"--convert", folder / "p.rpp", folder / "s/s.ptx"});
    ASSERT_TRUE(there.succeeded()) << there.output;
    std::vector<std::pair<int64_t, std::string>> channels;
    const Json facts = test::outsideFacts(folder / "s/s.ptx");
    for (const Json& track : facts["timeline"]["tracks"]) {
        if (track["name"] != "S") continue;
        EXPECT_EQ(track["format"], "stereo");
        for (const Json& clip : track["clips"]) channels.emplace_back(clip["channel"], clip["sourceFile"]);
    }
    EXPECT_THAT(channels, testing::ElementsAre(std::pair<int64_t, std::string>{0, "G.L.wav"},
                                               std::pair<int64_t, std::string>{1, "G.R.wav"}));

    const ProcessResult back = runQuorvel({"--convert", folder / "s/s.ptx", folder / "back/b.rpp"});
    ASSERT_TRUE(back.succeeded()) << back.output;
    EXPECT_THAT(back.output, HasSubstr("Split-mono files differ in length, and merging would cut the longer"));
    EXPECT_THAT(filesPlayedBy(folder / "back/b.rpp"),
                testing::ElementsAre(folder / "s/Audio Files/G.L.wav", folder / "s/Audio Files/G.R.wav"));
}

/// Writes at `played` a session that plays, where they lie, the files that the session at `ptx` plays from its audio
/// folder, with the one named `name` renamed `newName` there.
void renameInSession(const std::string& ptx, const std::string& name, const std::string& newName,
                     const std::string& played) {
    const std::string zel = joinPath(parentPath(ptx), "renamed.zel");
    ASSERT_TRUE(runQuorvel({"--export-zel", ptx, zel}).succeeded());
    std::string text(asText(readFile(zel)));
    const std::string written = Json(newName).dump();
    const std::string_view replacement = std::string_view(written).substr(1, written.size() - 2);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + replacement.size())) {
        text.replace(at, name.size(), replacement);
    }
    writeFileAtomically(zel, text);
    const std::string audio = joinPath(parentPath(ptx), "Audio Files");
    std::filesystem::rename(joinPath(audio, name), joinPath(audio, newName));
    ASSERT_TRUE(runQuorvel({"--import-zel", zel, played, "--no-standalone"}).succeeded());
}

TEST_F(MediaFaults, ACopyTakesANameThatTheSessionCanHoldAndOneNameNeverStopsTheRun) {
    const std::string longest = std::string(251, 'L') + ".wav";
    const std::string shortened = std::string(249, 'L') + "_2.wav";
    const Project project({"a.wav", "tab\there.wav", longest});
    // Another session's file under the longest name, so that the copy needs a suffix.
    const TemporaryDirectory output;
    test::writeWav(output / ("session/Audio Files/" + longest), {.channelValues = {9}});
    const ProcessResult toPT = runQuorvel({"--convert", project.rpp(), output / "session/session.ptx"});
    ASSERT_TRUE(toPT.succeeded()) << toPT.output;
    EXPECT_THAT(toPT.output, AllOf(HasSubstr("'tab\\there.wav' is no name that every session, project and disk can "
                                             "hold — its copy is 'Audio Files/tab_here.wav'"),
                                   HasSubstr("this one's is 'Audio Files/" + shortened + "'")));
    EXPECT_EQ(filesBelow(output / "session/Audio Files"),
              (std::vector<std::string>{longest, shortened, "a.wav", "tab_here.wav"}));
    const Json info = parseJson(runQuorvel({"--preflight", output / "session/session.ptx"}).output);
    EXPECT_EQ(info["missingCount"], 0) << info.dump();

    // A session that plays a file whose name holds a line break, where it lies, copied into a project.
    const std::string played = output / "played/session.ptx";
    renameInSession(output / "session/session.ptx", "a.wav", "new\nline.wav", played);
    test::writeWav(output / ("back/Media/" + longest), {.channelValues = {9}});
    const ProcessResult toReaper = runQuorvel({"--convert", played, output / "back/session.rpp", "--copyAllAudio"});
    ASSERT_TRUE(toReaper.succeeded()) << toReaper.output;
    EXPECT_THAT(toReaper.output, AllOf(HasSubstr("'new\\nline.wav' is no name that every session, project and disk "
                                                 "can hold — its copy is 'Media/new_line.wav'"),
                                       HasSubstr("copied 3, missing 0, copy-failed 0")));
    const std::vector<std::string> files = filesPlayedBy(output / "back/session.rpp");
    EXPECT_EQ(files.size(), 3);
    for (const std::string& file : files) EXPECT_TRUE(isRegularFile(output / ("back/" + file))) << file;

    // Linked where it lies, the project cannot name it: its items are offline there, and the run says so, naming it
    // as the copy's line above does.
    const ProcessResult linked = runQuorvel({"--convert", played, output / "linked/session.rpp"});
    ASSERT_TRUE(linked.succeeded()) << linked.output;
    EXPECT_THAT(linked.output, AllOf(HasSubstr("'new\\nline.wav' lies at a path that holds a line break, which a "
                                               "project cannot name: its items play nothing in REAPER until it is "
                                               "renamed, or copied with the project's media"),
                                     HasSubstr("Files: 0 copied, 0 converted, 1 offline")));
}

// A file whose name holds a backslash, as one outside Windows may: every road to a session plays it, and the project
// made of such a session plays it again where it lies, linked or copied, though a project saved on Windows parts its
// folders with backslashes.
TEST_F(MediaFaults, AFileWhoseNameHoldsABackslashPlaysOnEveryRoadBothWays) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const std::string name = "back\\slash.wav";
    const Project project({"a.wav", name});
    // Beside it, what the name would reach as a path, which no road may play in its place.
    test::writeWav(project.media("back/slash.wav"), {.channelValues = {9}});
    const TemporaryDirectory output;
    const std::string zel = output / "project.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());

    const std::pair<std::string, std::vector<std::string>> toSessions[] = {
        {"standalone", {"--convert", project.rpp(), output / "standalone/s.ptx"}},
        {"linked", {"--convert", project.rpp(), output / "linked/s.ptx", "--no-standalone"}},
        {"from a .zel", {"--import-zel", zel, output / "zel/s.ptx"}},
    };
    for (const auto& [road, arguments] : toSessions) {
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(" converted, 0 offline")) << road << "\n" << run.output;
        std::set<std::string> played;
        const Json facts = test::outsideFacts(arguments[2]);
        for (const Json& track : facts["timeline"]["tracks"]) {
            for (const Json& clip : track["clips"]) played.insert(clip["sourceFile"]);
        }
        EXPECT_EQ(played, (std::set<std::string>{"a.wav", name})) << road;
    }

    const std::string session = output / "standalone/s.ptx";
    const std::pair<std::string, std::vector<std::string>> toProjects[] = {
        {"linked", {"--convert", session, output / "back/linked.rpp"}},
        {"copied", {"--convert", session, output / "back/copied.rpp", "--copyAllAudio"}},
        {"copied beside it",
         {"--convert", session, output / "beside/beside.rpp", "--copyAllAudio", "--mediaDir", output / "beside"}},
        {"from a .zel", {"--import-zel", zel, output / "back/zel.rpp"}},
    };
    for (const auto& [road, arguments] : toProjects) {
        ASSERT_TRUE(runQuorvel(arguments).succeeded()) << road;
        const std::string folder = output / ("again " + road);
        const ProcessResult again = runQuorvel({"--convert", arguments[2], folder + "/s.ptx"});
        ASSERT_TRUE(again.succeeded()) << road << "\n" << again.output;
        EXPECT_THAT(again.output, HasSubstr(" converted, 0 offline")) << road << "\n" << again.output;
        EXPECT_TRUE(isRegularFile(folder + "/Audio Files/" + name)) << road << "\n" << again.output;
    }
}

TEST_F(MediaFaults, WithoutExtendedAttributesAFileNamedAsTheFoldersRecordTakesASuffix) {
    const SmallDisk disk = SmallDisk::withoutAttributes();
    if (!disk.isMounted())
        GTEST_SKIP() << "no ramfs can be mounted here, so a disk without extended attributes is not tried";
    const Project project({"a.wav", "b.wav"});
    const TemporaryDirectory work;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / "s/session.ptx"}).succeeded());
    const std::string played = work / "played/session.ptx";
    renameInSession(work / "s/session.ptx", "a.wav", ".quorvel.origins", played);
    const Bytes source = readFile(work / "s/Audio Files/.quorvel.origins");

    const auto convert = [&] {
        const ProcessResult run = runQuorvel({"--convert", played, disk / "r/session.rpp", "--copyAllAudio"});
        ASSERT_TRUE(run.succeeded()) << run.output;
    };
    convert();
    EXPECT_EQ(filesBelow(disk / "r/Media"),
              (std::vector<std::string>{".quorvel.origins", ".quorvel_2.origins", "b.wav"}));
    EXPECT_EQ(readFile(disk / "r/Media/.quorvel_2.origins"), source);
    EXPECT_THAT(filesPlayedBy(disk / "r/session.rpp"), ::testing::Contains("Media/.quorvel_2.origins"));
    const auto first = inodesBelow(disk / "r/Media");
    convert();
    EXPECT_EQ(inodesBelow(disk / "r/Media"), first);
}

TEST_F(MediaFaults, AMediaFolderThatCannotBeMadeCountsEveryFileThatWasToGoIntoIt) {
    // Two copies, a conversion, a merge of a split-mono pair and a movie.
    const Project project({"a.wav", "b.wav", "slow.wav", "G.L.wav", "G.R.wav", "clip.mov"});
    test::writeWav(project.media("slow.wav"), {.sampleRate = 44100});
    const TemporaryDirectory output;
    for (const char* folder : {"Audio Files", "Video Files"}) writeFileAtomically(output / folder, "not a folder");
    const ProcessResult run = runQuorvel({"--convert", project.rpp(), output / "session.ptx", "--copyVideo"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output,
                HasSubstr(fmt::format("ERROR: 5 media files could not be written, so the session was not written: "
                                      "Could not create '{}' — Cannot create the folder '{}': Not a directory (and 1 "
                                      "more)",
                                      output / "Video Files", output / "Video Files")));
    EXPECT_FALSE(fileExists(output / "session.ptx"));
}

TEST_F(MediaFaults, AClipPastTheEndOfAShorterFileIsNamedOnTheWayToREAPER) {
    const TemporaryDirectory output;
    const std::string ptx = sessionPlaying({"a.wav", "short.wav"}, output / "s");
    // Whole, but shorter than the 2400 samples that its clip plays.
    test::writeWav(output / "s/Audio Files/short.wav", {.frames = 1000});
    for (const bool copies : {false, true}) {
        const ProcessResult run = runToREAPER(ptx, output / fmt::format("r{}/session.rpp", copies), copies);
        ASSERT_TRUE(run.succeeded()) << run.output;
        EXPECT_THAT(run.output, AllOf(HasSubstr("'short.wav' holds 1000 samples, and a clip plays it to sample 2400: "
                                                "past its end the item plays silence"),
                                      Not(HasSubstr("'a.wav' holds"))));
    }
}

// A copy named otherwise than the file that it copies is named in the report: one whose name is made to tell it as
// audio, and one whose name that copy took first, whichever of the two the session holds first and whether the session
// is written from a project or from its interchange file. Each track plays its own file's copy.
TEST_F(MediaFaults, EveryCopyNamedOtherwiseThanItsFileIsNamed) {
    if (!test::haveOutsideReaders()) GTEST_SKIP() << test::missingOutsideReaders();
    for (const bool realFirst : {false, true}) {
        const std::vector<std::string> names =
            realFirst ? std::vector<std::string>{"take.wav", "take"} : std::vector<std::string>{"take", "take.wav"};
        const Project project(names);
        test::writeWav(project.media("take"), {.channelValues = {7}});
        const TemporaryDirectory output;
        const std::string zel = output / "project.zel";
        ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());
        const std::pair<std::string, std::vector<std::string>> roads[] = {
            {"project", {"--convert", project.rpp(), output / "project/s.ptx"}},
            {"interchange file", {"--import-zel", zel, output / "zel/s.ptx"}},
        };
        // The first file that the session holds keeps the name of the copy that both want.
        const std::string first = realFirst ? "take.wav" : "take";
        const std::string second = realFirst ? "take" : "take.wav";
        for (const auto& [road, arguments] : roads) {
            const ProcessResult run = runQuorvel(arguments);
            ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
            const std::string named = fmt::format(
                "'{}' is copied as 'Audio Files/take_2.wav', as another file of this conversion is copied as "
                "'Audio Files/take.wav'",
                second);
            EXPECT_THAT(run.output, HasSubstr(named)) << road << realFirst;
            EXPECT_EQ(run.output.find("'take' is copied as 'Audio Files/take.wav'.") != std::string::npos, !realFirst)
                << road << realFirst;
            const std::string folder = parentPath(arguments[2]) + "/Audio Files/";
            EXPECT_EQ(test::readChannelValues(folder + "take.wav"), std::vector<int32_t>{first == "take" ? 7 : 1});
            EXPECT_EQ(test::readChannelValues(folder + "take_2.wav"), std::vector<int32_t>{first == "take" ? 1 : 7});
            const auto sources = sourcesByTrack(arguments[2]);
            EXPECT_EQ(valueOr(sources, first), std::set<std::string>{"take.wav"}) << road << realFirst;
            EXPECT_EQ(valueOr(sources, second), std::set<std::string>{"take_2.wav"}) << road << realFirst;
        }
    }
}

TEST_F(MediaFaults, RunsWhoseFoldersCrossTakeTurns) {
    // Each run writes its project into the folder where the other copies its media.
    const Project project({"a.wav", "b.wav", "c.wav"});
    const TemporaryDirectory work;
    for (const char* session : {"s1", "s2"}) {
        ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), work / fmt::format("{0}/{0}.ptx", session)}).succeeded());
    }
    const auto waitUpTo = [](pid_t child, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(-child, SIGKILL);
                waitpid(child, &status, 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        removeAll(work / "X");
        removeAll(work / "Y");
        const int null = open("/dev/null", O_WRONLY);
        const pid_t first = test::startQuorvel(
            {"--convert", work / "s1/s1.ptx", work / "X/p.rpp", "--copyAllAudio", "--mediaDir", work / "Y"}, null);
        const pid_t second = test::startQuorvel(
            {"--convert", work / "s2/s2.ptx", work / "Y/q.rpp", "--copyAllAudio", "--mediaDir", work / "X"}, null);
        close(null);
        EXPECT_TRUE(waitUpTo(first, std::chrono::seconds(60)));
        EXPECT_TRUE(waitUpTo(second, std::chrono::seconds(60)));
        EXPECT_TRUE(isRegularFile(work / "X/p.rpp") && isRegularFile(work / "Y/q.rpp"));
    }
}

/// Every file below a folder with its content.
std::map<std::string, Bytes> contentBelow(const std::string& folder) {
    std::map<std::string, Bytes> content;
    for (const std::string& path : filesBelow(folder)) content[path] = readFile(joinPath(folder, path));
    return content;
}

/// The names take0.wav, take1.wav ... of a project's files.
std::vector<std::string> takeNames(size_t count) {
    std::vector<std::string> names;
    for (size_t index = 0; index < count; ++index) names.push_back(fmt::format("take{}.wav", index));
    return names;
}

/// Gives the takes of a project other samples than another's of the same names: `first` + 0, 1 ...
void writeTakes(const Project& project, int32_t first, size_t count, int64_t frames) {
    for (size_t index = 0; index < count; ++index) {
        test::writeWav(project.media(fmt::format("take{}.wav", index)),
                       {.channelValues = {first + static_cast<int32_t>(index)}, .frames = frames});
    }
}

/// The first sample of each file that a session's clips play, by the clips' names, as ptx-facts reads the session.
std::map<std::string, int32_t> heardBy(const std::string& session) {
    std::map<std::string, int32_t> heard;
    const Json facts = test::outsideFacts(session);
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& clip : track["clips"]) {
            const std::string file = joinPath(audioFilesFolder(session), clip["sourceFile"].get<std::string>());
            heard[clip["name"].get<std::string>()] = test::readChannelValues(file).at(0);
        }
    }
    return heard;
}

/// Fills a disk up to `spare` bytes.
void fillUpTo(const SmallDisk& disk, uint64_t spare) {
    struct statvfs status {};
    ASSERT_EQ(statvfs(disk.path().c_str(), &status), 0);
    const uint64_t free = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    ASSERT_GT(free, spare);
    const int file = open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(posix_fallocate(file, 0, static_cast<off_t>(free - spare)), 0);
    close(file);
}

TEST_F(MediaFaults, ARunOnAFullDiskKeepsWhatItFindsAndCountsWhatItCannotWriteOnce) {
    // Eight files to convert and eight to copy, of 288 kB each.
    std::vector<std::string> names = takeNames(16);
    const Project project(names, 96'000);
    for (size_t index = 1; index < names.size(); index += 2) {
        test::writeWav(project.media(names[index]), {.frames = 96'000, .sampleRate = 44100});
    }
    const SmallDisk disk("12m");
    if (!disk.isMounted()) GTEST_SKIP() << "no tmpfs can be mounted here, so the full disk is not tried";
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), disk / "s/session.ptx"}).succeeded());
    const auto written = inodesBelow(disk / "s/Audio Files");
    ASSERT_EQ(written.size(), 16);
    fillUpTo(disk, 200'000);

    // An unchanged run again needs no room: it finds every file that it would write before it converts.
    const ProcessResult again = runQuorvel({"--convert", project.rpp(), disk / "s/session.ptx"});
    EXPECT_TRUE(again.succeeded()) << again.output;
    EXPECT_EQ(inodesBelow(disk / "s/Audio Files"), written);

    // A new session finds no room: each file that it had to write is tried once, and counted once.
    const ProcessResult other = runQuorvel({"--convert", project.rpp(), disk / "other/session.ptx"});
    EXPECT_EQ(other.status, 1);
    EXPECT_THAT(other.output, AllOf(HasSubstr("ERROR: 16 media files could not be written, so the session was not "
                                              "written"),
                                    Not(HasSubstr("_2.wav"))));
    EXPECT_FALSE(fileExists(disk / "other/Audio Files"));
}

TEST_F(MediaFaults, ASecondSessionInTheFolderNeverReplacesTheFilesOfTheFirst) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const Project first(takeNames(12));
    const Project second(takeNames(12));
    writeTakes(first, 10, 12, 4800);
    writeTakes(second, 30, 12, 4800);
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", first.rpp(), output / "first.ptx"}).succeeded());
    const auto before = contentBelow(output.path());

    const ProcessResult result = runQuorvel({"--convert", second.rpp(), output / "second.ptx"});
    ASSERT_TRUE(result.succeeded()) << result.output;
    for (const auto& [path, content] : before) EXPECT_EQ(readFile(output / path), content) << path;
    std::map<std::string, int32_t> firstHears;
    std::map<std::string, int32_t> secondHears;
    for (int32_t index = 0; index < 12; ++index) {
        const std::string clip = fmt::format("take{}", index);
        firstHears[clip] = 10 + index;
        secondHears[clip] = 30 + index;
        EXPECT_THAT(result.output, HasSubstr(fmt::format("'Audio Files/take{0}.wav' is another session's file and "
                                                         "stays as it is — this one's is 'Audio Files/take{0}_2.wav'",
                                                         index)));
    }
    EXPECT_EQ(heardBy(output / "first.ptx"), firstHears);
    EXPECT_EQ(heardBy(output / "second.ptx"), secondHears);

    // The second conversion, run again, takes its own files for what they are; the first is as it was.
    const auto written = contentBelow(output / "Audio Files");
    const ProcessResult again = runQuorvel({"--convert", second.rpp(), output / "second.ptx"});
    ASSERT_TRUE(again.succeeded()) << again.output;
    EXPECT_THAT(again.output, HasSubstr("this one's is 'Audio Files/take0_2.wav'"));
    EXPECT_EQ(contentBelow(output / "Audio Files"), written);
    EXPECT_EQ(heardBy(output / "second.ptx"), secondHears);

    // The other way, into one folder: the copies of the second session's files keep those of the first, and the
    // second session's name of its own file is not taken for another.
    const TemporaryDirectory elsewhere;
    ASSERT_TRUE(runQuorvel({"--convert", second.rpp(), elsewhere / "second.ptx"}).succeeded());
    ASSERT_TRUE(
        runQuorvel({"--convert", output / "first.ptx", output / "back/first.rpp", "--copyAllAudio"}).succeeded());
    const ProcessResult back =
        runQuorvel({"--convert", elsewhere / "second.ptx", output / "back/second.rpp", "--copyAllAudio"});
    ASSERT_TRUE(back.succeeded()) << back.output;
    EXPECT_EQ(test::readChannelValues(output / "back/Media/take0.wav"), std::vector<int32_t>{10});
    EXPECT_EQ(test::readChannelValues(output / "back/Media/take0_2.wav"), std::vector<int32_t>{30});
    EXPECT_THAT(readTextFile(output / "back/second.rpp"), HasSubstr("Media/take0_2.wav"));
    EXPECT_THAT(back.output, HasSubstr("Copy: 'Media/take0.wav' is another session's file and stays as it is — this "
                                       "one's is 'Media/take0_2.wav'"));
}

/// A run of the program that is stopped by `signal` after `delay`, with its output and its system's temporary folder
/// in `scratch`; its status.
int runStopped(const std::vector<std::string>& arguments, int signal, std::chrono::microseconds delay,
               const std::string& scratch) {
    const std::string log = scratch + "/run.log";
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = test::startQuorvel(arguments, out, {{"TMPDIR", scratch + "/tmp"}});
    std::this_thread::sleep_for(delay);
    // A stop reaches the run alone, which is to end what it started; a kill takes its decoder with it.
    if (signal == SIGKILL) kill(-child, SIGKILL);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    close(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The runs into `output`, stopped at many moments, each from the state of the folder that `keep` holds.
void stopAtManyMoments(const std::vector<std::string>& arguments, const std::string& output,
                       const std::map<std::string, Bytes>& keep, const std::string& scratch) {
    using std::chrono::microseconds;
    const std::string log = scratch + "/run.log";
    int stopped = 0;
    for (const int signal : {SIGTERM, SIGKILL}) {
        // The later moments are for a machine so busy that a run has printed nothing yet at the earlier ones; they
        // lie close enough that however slowly a run starts, at least one of them falls while it runs.
        for (const int64_t delay : {0, 1000, 3000, 8000, 15000, 30000, 60000, 120000, 250000, 375000, 500000, 750000,
                                    1000000, 1500000, 2000000}) {
            const std::string moment = fmt::format("signal {} after {} µs", signal, delay);
            const int status = runStopped(arguments, signal, microseconds(delay), scratch);
            // A run that was complete before the signal has named its session, last, which may be the older one.
            const std::string& session = arguments.back();
            const auto earlier =
                std::ranges::find_if(keep, [&](const auto& kept) { return joinPath(output, kept.first) == session; });
            const bool complete =
                isRegularFile(session) && (earlier == keep.end() || readFile(session) != earlier->second);
            for (const auto& [path, content] : keep) {
                if (complete && joinPath(output, path) == session) continue;
                ASSERT_TRUE(isRegularFile(joinPath(output, path))) << path << ", " << moment;
                EXPECT_EQ(readFile(joinPath(output, path)), content) << path << ", " << moment;
            }
            if (status != 0 && signal == SIGTERM) {
                // A run that had not begun yet has printed nothing.
                const std::string printed = readTextFile(log);
                stopped += printed.empty() ? 0 : 1;
                EXPECT_EQ(status, 143) << moment;
                if (!printed.empty()) {
                    const size_t lastLine = printed.rfind('\n', printed.size() - 2) + 1;  // 0 for the only one
                    EXPECT_EQ(printed.substr(lastLine), complete ? "Stopped by SIGTERM after its files were written.\n"
                                                                 : "Stopped by SIGTERM: nothing was changed.\n")
                        << printed;
                }
                std::vector<std::string> kept;
                for (const auto& [path, content] : keep) kept.push_back(path);
                if (!complete) {
                    EXPECT_EQ(filesBelow(output), kept) << moment;
                }
                EXPECT_THAT(listDirectory(scratch + "/tmp"), IsEmpty()) << moment;
            }
            // The next run starts from the same folder.
            for (const std::string& path : filesBelow(output)) {
                if (!keep.contains(path)) removeAll(joinPath(output, path));
            }
            for (const auto& [path, content] : keep) {
                if (readFile(joinPath(output, path)) != content) writeFileAtomically(joinPath(output, path), content);
            }
            // What a killed run leaves in the system's temporary folder is no concern of the next.
            for (const std::string& name : listDirectory(scratch + "/tmp")) removeAll(scratch + "/tmp/" + name);
            removeAll(log);
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST_F(MediaFaults, AStoppedOrKilledRunLeavesTheOlderSessionAndItsFilesAsTheyWere) {
    const TemporaryDirectory scratch;
    createDirectories(scratch / "tmp");
    // A decoder that takes its time, so that a stop finds its folder in the system's temporary one.
    const std::string decoder = scratch / "wvunpack";
    writeFileAtomically(decoder, fmt::format("#!/bin/sh\ncat '{}' > \"$4\"\nexec sleep 0.2\n",
                                             test::writeWav(scratch / "decoded.wav", {.channelValues = {99}})));
    chmod(decoder.c_str(), 0755);
    const test::ScopedVariable wvunpack("PT_WVUNPACK", decoder);

    const Project older(takeNames(8));
    writeTakes(older, 10, 8, 96'000);
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", older.rpp(), output / "older.ptx"}).succeeded());
    const auto keep = contentBelow(output.path());

    std::vector<std::string> names = takeNames(7);
    names.push_back("take7.wv");
    const Project newer(names, 480'000);
    writeTakes(newer, 40, 7, 480'000);
    stopAtManyMoments({"--convert", newer.rpp(), output / "newer.ptx"}, output.path(), keep, scratch.path());
    stopAtManyMoments({"--convert", newer.rpp(), output / "older.ptx"}, output.path(), keep, scratch.path());
}

TEST_F(MediaFaults, AFullDiskLeavesTheOlderSessionAndItsFilesAsTheyWere) {
    const SmallDisk disk("3m");
    if (!disk.isMounted()) GTEST_SKIP() << "no tmpfs can be mounted here, so the full disk is not tried";
    const Project older(takeNames(4));
    const Project newer(takeNames(4));
    writeTakes(older, 10, 4, 48'000);
    writeTakes(newer, 20, 4, 240'000);  // 720 kB each, of which the disk holds three.
    ASSERT_TRUE(runQuorvel({"--convert", older.rpp(), disk / "older.ptx"}).succeeded());
    const auto before = contentBelow(disk / "");

    for (const char* session : {"newer.ptx", "older.ptx"}) {
        const ProcessResult result = runQuorvel({"--convert", newer.rpp(), disk / session});
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_THAT(result.output, HasSubstr("No space left on device"));
        EXPECT_EQ(contentBelow(disk / ""), before) << session;
    }

    // The same conversion again after its sources grew writes beside its older files, and removes what it wrote when
    // it fails.
    writeTakes(older, 50, 4, 240'000);
    const ProcessResult again = runQuorvel({"--convert", older.rpp(), disk / "older.ptx"});
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_THAT(again.output, HasSubstr("No space left on device"));
    EXPECT_EQ(contentBelow(disk / ""), before);
}

// An interchange file may say of any file that the program wrote it, which lets the session's writer stamp it in place;
// only what the run itself writes is its own, and a file that it is handed is never written, on any road from a .zel.
TEST_F(MediaFaults, AFileThatTheRunDidNotWriteIsNeverWrittenWhateverAnInterchangeFileSaysOfIt) {
    const Project project({"a.wav", "b.wav"});
    const TemporaryDirectory output;
    const std::string exported = output / "exported.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), exported}).succeeded());
    Json document = parseJson(readTextFile(exported));
    for (Json& file : document["session"]["poolFiles"]) file["isOurOwnFile"] = true;
    const std::string zel = output / "claimed.zel";
    writeFileAtomically(zel, document.dump());
    const auto sources = contentBelow(project.source / "Media");
    const auto inodes = inodesBelow(project.source / "Media");

    const std::pair<std::string, std::vector<std::string>> roads[] = {
        {"linked", {"--import-zel", zel, output / "linked/s.ptx", "--no-standalone"}},
        {"standalone", {"--import-zel", zel, output / "standalone/s.ptx"}},
        {"to REAPER", {"--import-zel", zel, output / "reaper/s.rpp"}},
    };
    for (const auto& [road, arguments] : roads) {
        const ProcessResult run = runQuorvel(arguments);
        ASSERT_TRUE(run.succeeded()) << road << "\n" << run.output;
        EXPECT_TRUE(contentBelow(project.source / "Media") == sources) << road;
        EXPECT_EQ(inodesBelow(project.source / "Media"), inodes) << road;
    }
    // The bundle's copies are its own, and carry what the session's writer gives them.
    for (const char* name : {"a.wav", "b.wav"}) {
        EXPECT_NE(readFile(joinPath(output / "standalone/Audio Files", name)), sources.at(name)) << name;
    }
}

// An audio folder given by a path from the working folder is stored as the folder it names, so that the interchange
// file finds its audio from wherever it is read.
TEST_F(MediaFaults, AnInterchangeFileFindsTheAudioFolderItWasGivenFromAnyWorkingFolder) {
    const Project project({"a.wav"});
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "made/s.ptx"}).succeeded());
    // The session's own record of where its files lay is out of date once its folder has moved.
    std::filesystem::rename(output / "made", output / "moved");
    const auto inFolder = [](const std::string& folder, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"sh", "-c", "cd \"$0\" && exec \"$@\"", folder, test::executablePath()});
        return runProcess(arguments);
    };
    const ProcessResult exported =
        inFolder(output.path(), {"--export-zel", "moved/s.ptx", "s.zel", "--audioDir", "moved/Audio Files"});
    ASSERT_TRUE(exported.succeeded()) << exported.output;
    EXPECT_EQ(parseJson(readTextFile(output / "s.zel"))["audioDir"], output / "moved/Audio Files");

    const TemporaryDirectory elsewhere;
    for (const char* written : {"s.ptx", "s.rpp"}) {
        const ProcessResult imported = inFolder(elsewhere.path(), {"--import-zel", output / "s.zel", written});
        ASSERT_TRUE(imported.succeeded()) << imported.output;
        EXPECT_THAT(imported.output, HasSubstr(" 0 offline")) << written << "\n" << imported.output;
    }
}

// A command whose file cannot be written ends on the cause and leaves none of the folders that it made for it, whether
// or not it writes media beside it.
TEST_F(MediaFaults, AFileThatCannotBeWrittenLeavesNoFolderMadeForItOnAnyCommand) {
    const Project project({"a.wav"});
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "made/s.ptx"}).succeeded());
    const std::string zel = output / "made/s.zel";
    ASSERT_TRUE(runQuorvel({"--export-zel", project.rpp(), zel}).succeeded());
    const std::string spot = output / "made/spot.json";
    writeFileAtomically(spot, R"({"sampleRate": 48000, "tracks": []})");

    const TemporaryDirectory failing;
    const std::pair<std::string, std::vector<std::string>> commands[] = {
        {"to a session", {"--convert", project.rpp(), "deep/er/toPT/s.ptx"}},
        {"to a project", {"--convert", output / "made/s.ptx", "deep/er/toReaper/s.rpp", "--copyAllAudio"}},
        {"a .zel of a project", {"--export-zel", project.rpp(), "deep/er/fromRPP/s.zel"}},
        {"a .zel of a session", {"--export-zel", output / "made/s.ptx", "deep/er/fromPTX/s.zel"}},
        {"a session of a .zel", {"--import-zel", zel, "deep/er/zelToPT/s.ptx"}},
        {"a project of a .zel", {"--import-zel", zel, "deep/er/zelToReaper/s.rpp"}},
        {"a spot's session", {"--spot-build", spot, "deep/er/spot/s.ptx"}},
    };
    for (auto [command, arguments] : commands) {
        // No file of more than a block can be written.
        arguments.insert(arguments.begin(), {"sh", "-c", "cd \"$0\" && ulimit -f 1 && exec \"$@\"", failing.path(),
                                             test::executablePath()});
        const ProcessResult run = runProcess(arguments);
        // A part of a spot, as the remote-control commands do, says so in its line alone.
        EXPECT_EQ(run.status, arguments[5] == "--spot-build" ? 0 : 1) << command << "\n" << run.output;
        EXPECT_THAT(run.output, AllOf(HasSubstr("ERROR: "), HasSubstr("File too large"), Not(HasSubstr("OK:"))))
            << command;
        EXPECT_THAT(listDirectory(failing.path()), IsEmpty()) << command;
        removeAll(failing / "deep");
    }
}

// A project reached through a link to its folder, which plays a file beside that folder by "..": the system opens the
// file beside the folder that the link leads to, and so does every road, while a file of the same name beside the link
// is another recording, which another track plays.
TEST_F(MediaFaults, AFileAboveALinkedFolderIsTheOneTheSystemOpensOnEveryRoad) {
    const TemporaryDirectory top;
    createDirectories(top / "real/project");
    createDirectories(top / "link");
    ASSERT_EQ(::symlink("../real/project", (top / "link/project").c_str()), 0);
    const std::string opened = test::writeWav(top / "real/b.wav", {.channelValues{111}});
    const std::string besideTheLink = test::writeWav(top / "link/b.wav", {.channelValues{222}});
    std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
    for (const std::string& file : {std::string("../b.wav"), besideTheLink}) {
        text += fmt::format(
            "  <TRACK\n    <ITEM\n      POSITION 0\n      LENGTH 0.05\n      <SOURCE WAVE\n        FILE \"{}\"\n"
            "      >\n    >\n  >\n",
            file);
    }
    writeFileAtomically(top / "real/project/p.rpp", text + ">\n");
    const std::string rpp = top / "link/project/p.rpp";
    const std::vector<std::string> both{std::filesystem::canonical(opened), besideTheLink};
    const TemporaryDirectory output;

    // Copied: each track plays its own recording.
    ASSERT_TRUE(runQuorvel({"--convert", rpp, output / "standalone/s.ptx"}).succeeded());
    std::vector<std::vector<int32_t>> heard;
    for (const auto& [track, files] : sourcesByTrack(output / "standalone/s.ptx")) {
        for (const std::string& file : files)
            heard.push_back(test::readChannelValues(output / "standalone/Audio Files/" + file));
    }
    EXPECT_THAT(heard, ::testing::UnorderedElementsAre(std::vector<int32_t>{111}, std::vector<int32_t>{222}));
    // Linked, and through a .zel: the files are named where they lie, as the project written from each shows.
    ASSERT_TRUE(runQuorvel({"--convert", rpp, output / "linked/s.ptx", "--no-standalone"}).succeeded());
    ASSERT_TRUE(runQuorvel({"--convert", output / "linked/s.ptx", output / "linked/back.rpp"}).succeeded());
    ASSERT_TRUE(runQuorvel({"--export-zel", rpp, output / "s.zel"}).succeeded());
    ASSERT_TRUE(runQuorvel({"--import-zel", output / "s.zel", output / "zel/s.rpp"}).succeeded());
    for (const std::string written : {"linked/back.rpp", "zel/s.rpp"}) {
        std::vector<std::string> played = filesPlayedBy(output / written);
        std::ranges::sort(played);
        played.erase(std::unique(played.begin(), played.end()), played.end());
        EXPECT_THAT(played, ::testing::UnorderedElementsAreArray(both)) << written;
    }
}

// A project named as one of the files that its run copies beside it would take that file's place, and play itself.
TEST_F(MediaFaults, AProjectNeverTakesTheNameOfAFileThatItsRunWrote) {
    const Project project({"a.wav"});
    const TemporaryDirectory output;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), output / "session/s.ptx"}).succeeded());
    const ProcessResult run = runQuorvel({"--convert", output / "session/s.ptx", output / "project/a.wav",
                                          "--copyAllAudio", "--mediaDir", output / "project"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, AllOf(HasSubstr("ERROR: Cannot write"), HasSubstr("File exists"), Not(HasSubstr("OK:"))));
    EXPECT_FALSE(fileExists(output / "project"));
    // Named otherwise, the same run copies the file and plays it.
    ASSERT_TRUE(runQuorvel({"--convert", output / "session/s.ptx", output / "project/s.rpp", "--copyAllAudio",
                            "--mediaDir", output / "project"})
                    .succeeded());
    EXPECT_EQ(filesPlayedBy(output / "project/s.rpp"), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(test::readChannelValues(output / "project/a.wav"), std::vector<int32_t>{1});
}

}  // namespace
}  // namespace quorvel
