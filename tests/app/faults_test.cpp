// What the program does when its surroundings fail it: a full disk, a folder that cannot be written, a missing or
// broken ffmpeg, a kill half way through, and names that try to reach outside the output folders. Each time it must
// say so clearly, change no source, keep what an earlier run wrote, and write nothing outside the output folders.

#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "media/wav_info.hpp"
#include "platform/atomic_file.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;
using ::testing::HasSubstr;
using ::testing::Not;

/// Every file below a folder, hidden ones too, with its content, by its path in the folder.
std::map<std::string, Bytes> snapshot(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().string().substr(folder.size())] = readFile(entry.path());
    }
    return files;
}

/// The entries of a snapshot whose paths do not begin with one of the prefixes.
std::vector<std::string> pathsOutside(const std::map<std::string, Bytes>& files,
                                      const std::vector<std::string>& prefixes) {
    std::vector<std::string> outside;
    for (const auto& [path, content] : files) {
        if (std::ranges::none_of(prefixes, [&](const std::string& prefix) { return path.starts_with(prefix); }))
            outside.push_back(path);
    }
    return outside;
}

/// A REAPER project with one track for each of its files, in "src/" of a fresh folder; the output goes to "out/".
struct Project {
    explicit Project(const std::vector<std::string>& fileNames, int64_t frames = 48000) {
        std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
        for (const std::string& name : fileNames) {
            test::writeWav(source / ("Media/" + name), {.frames = frames});
            text += fmt::format(
                "  <TRACK\n    NAME \"{0}\"\n    <ITEM\n      POSITION 0\n      LENGTH 0.5\n      NAME \"{0}\"\n"
                "      <SOURCE WAVE\n        FILE \"Media/{0}\"\n      >\n    >\n  >\n",
                name);
        }
        writeFileAtomically(source / "project.rpp", text + ">\n");
        createDirectories(output.path());
    }

    std::string rpp() const { return source / "project.rpp"; }
    std::string ptx() const { return output / "session.ptx"; }

    TemporaryDirectory source;
    TemporaryDirectory output;
};

/// Limits the size of any file that a child started meanwhile may write, as a full disk would.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &outer_);
        const rlimit limit{bytes, outer_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &outer_); }

private:
    rlimit outer_{};
};

/// Runs the program without the user's stored settings, which could rename the media folders.
class Faults : public ::testing::Test {
    const TemporaryDirectory home_;
    const test::ScopedVariable homeVariable_{"HOME", home_.path()};
    const test::ScopedVariable configVariable_{"XDG_CONFIG_HOME", home_.path()};
};

TEST_F(Faults, AFullDiskFailsClearlyAndKeepsTheEarlierOutput) {
    const Project project({"a.wav", "b.wav"});
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), project.ptx()}).succeeded());
    const auto sources = snapshot(project.source.path());
    const auto earlier = snapshot(project.output.path());

    for (const rlim_t limit : {rlim_t{1000}, rlim_t{50'000}}) {
        ProcessResult result;
        {
            const ScopedFileSizeLimit full(limit);
            result = runQuorvel({"--convert", project.rpp(), project.ptx()});
        }
        EXPECT_EQ(result.status, 1) << limit;
        EXPECT_THAT(result.output, HasSubstr("ERROR: Cannot write")) << limit;
        EXPECT_THAT(result.output, Not(HasSubstr("OK:"))) << limit;
        EXPECT_EQ(snapshot(project.source.path()), sources);
        EXPECT_EQ(readFile(project.ptx()), earlier.at("/session.ptx"));
        for (const auto& [path, content] : snapshot(project.output.path())) {
            if (earlier.contains(path)) {
                EXPECT_EQ(content, earlier.at(path)) << path;
            }
        }
    }
    EXPECT_TRUE(runQuorvel({"--convert", project.rpp(), project.ptx()}).succeeded());
    EXPECT_TRUE(runQuorvel({"--info", project.ptx()}).succeeded());
}

TEST_F(Faults, AFolderThatCannotBeWrittenFailsClearly) {
    const Project project({"a.wav"});
    const auto sources = snapshot(project.source.path());
    writeFileAtomically(project.output / "file", "not a folder");
    const std::string inFile = project.output / "file/session.ptx";

    const ProcessResult toPTX = runQuorvel({"--convert", project.rpp(), inFile});
    EXPECT_EQ(toPTX.status, 1);
    EXPECT_THAT(toPTX.output, HasSubstr("ERROR:"));
    const ProcessResult toZel = runQuorvel({"--export-zel", project.rpp(), project.output / "file/session.zel"});
    EXPECT_EQ(toZel.status, 1);
    EXPECT_THAT(toZel.output, HasSubstr("ERROR: Cannot write"));
    EXPECT_EQ(snapshot(project.source.path()), sources);
    EXPECT_EQ(readTextFile(project.output / "file"), "not a folder");

    if (geteuid() == 0) return;  // Permissions do not hold back the superuser.
    const std::string locked = project.output / "locked";
    createDirectories(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    const ProcessResult denied = runQuorvel({"--convert", project.rpp(), locked + "/session.ptx"});
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(denied.status, 1);
    EXPECT_THAT(denied.output, HasSubstr("Permission denied"));
}

TEST_F(Faults, AMissingOrFailingFFmpegIsReportedAndTheNextRunConverts) {
    const Project project({"a.wav"});
    // At another rate than the project's, the file must be resampled.
    test::writeWav(project.source / "Media/a.wav", {.sampleRate = 44100});
    const auto sources = snapshot(project.source.path());

    const TemporaryDirectory tools;
    for (const char* name : {"ffmpeg", "ffprobe"}) {
        writeFileAtomically(tools / name, "#!/bin/sh\necho 'cannot decode' >&2\nexit 1\n");
        chmod((tools / name).c_str(), 0755);
    }
    const struct Case {
        std::string path;
        std::string complaint;
    } cases[] = {{"/nonexistent", "ffmpeg is not installed"},
                 {tools.path(), "ffmpeg failed with status 1: cannot decode"}};
    for (const auto& [path, complaint] : cases) {
        ProcessResult result;
        {
            const test::ScopedVariable noFFmpeg("PATH", path);
            result = runQuorvel({"--convert", project.rpp(), project.ptx()});
        }
        EXPECT_THAT(result.output, HasSubstr("transcode failed on 'a.wav' — " + complaint)) << path;
        EXPECT_EQ(snapshot(project.source.path()), sources);
    }

    if (!findExecutable("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    removeAll(project.output.path());
    createDirectories(project.output.path());
    const ProcessResult result = runQuorvel({"--convert", project.rpp(), project.ptx()});
    EXPECT_TRUE(result.succeeded()) << result.output;
    EXPECT_THAT(result.output, Not(HasSubstr("transcode failed")));
}

TEST_F(Faults, AKilledBundleLeavesNoSessionAndTheNextRunCompletes) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) names.push_back(fmt::format("take {}.wav", i));
    const Project project(names, 240'000);
    const auto sources = snapshot(project.source.path());

    const int null = open("/dev/null", O_WRONLY);
    const pid_t child = test::startQuorvel({"--convert", project.rpp(), project.ptx()}, null);
    close(null);
    // Kill it once it has begun to copy.
    const std::string audio = project.output / "Audio Files";
    for (int wait = 0; wait < 2000 && listDirectory(audio).size() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    EXPECT_EQ(snapshot(project.source.path()), sources);
    if (WIFSIGNALED(status)) {
        EXPECT_FALSE(fileExists(project.ptx()));
    }
    const ProcessResult again = runQuorvel({"--convert", project.rpp(), project.ptx()});
    ASSERT_TRUE(again.succeeded()) << again.output;
    EXPECT_THAT(again.output, Not(HasSubstr("Could not copy")));
    // The copies carry identities that the sources lack, but all of their samples.
    for (const std::string& name : names) EXPECT_EQ(WAVMerger::readInfo(audio + "/" + name).frameCount, 240'000);
}

TEST_F(Faults, NamesReachNoFolderOutsideTheOutputs) {
    const std::vector<std::string> names = {"..", "../../up.wav", "a/b.wav", "quote\".wav", "it's.wav", "-lead.wav",
                                            "line\nbreak.wav", "Ünïcødé 音.wav",
                                            // A pair of split-mono files, which are merged under the name they share.
                                            "-pair's.L.wav", "-pair's.R.wav"};
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::string file = name;
        std::ranges::replace(file, '/', '_');
        std::ranges::replace(file, '"', '_');
        std::ranges::replace(file, '\n', '_');
        if (file == "..") file = "dots..wav";
        files.push_back(file);
    }
    const TemporaryDirectory root;
    const std::string source = root / "src";
    std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
    for (size_t i = 0; i < names.size(); ++i) {
        test::writeWav(source + "/Media/" + files[i]);
        // REAPER writes a name with a double quote in single quotes, and one with both in backquotes.
        const std::string quoted =
            names[i].find('"') != std::string::npos ? "'" + names[i] + "'" : '"' + names[i] + '"';
        text += fmt::format(
            "  <TRACK\n    NAME {0}\n    <ITEM\n      POSITION {1}\n      LENGTH 0.5\n      NAME {0}\n"
            "      <SOURCE WAVE\n        FILE \"Media/{2}\"\n      >\n    >\n  >\n",
            quoted, i, files[i]);
    }
    writeFileAtomically(source + "/project.rpp", text + ">\n");
    const auto before = snapshot(root.path());

    const std::string out = root / "out";
    createDirectories(out);
    const ProcessResult toPTX = runQuorvel({"--convert", source + "/project.rpp", out + "/session.ptx"});
    ASSERT_TRUE(toPTX.succeeded()) << toPTX.output;
    createDirectories(out + "/back");
    createDirectories(out + "/zel");
    const ProcessResult toRPP = runQuorvel({"--convert", out + "/session.ptx", out + "/back/session.rpp"});
    ASSERT_TRUE(toRPP.succeeded()) << toRPP.output;
    const ProcessResult toZel = runQuorvel({"--export-zel", out + "/session.ptx", out + "/session.zel"});
    ASSERT_TRUE(toZel.succeeded()) << toZel.output;
    const ProcessResult fromZel = runQuorvel({"--import-zel", out + "/session.zel", out + "/zel/session.rpp"});
    ASSERT_TRUE(fromZel.succeeded()) << fromZel.output;

    const auto after = snapshot(root.path());
    EXPECT_THAT(pathsOutside(after, {"/src/", "/out/"}), ::testing::IsEmpty());
    for (const auto& [path, content] : before) EXPECT_EQ(after.at(path), content) << path;
}

}  // namespace
}  // namespace quorvel
