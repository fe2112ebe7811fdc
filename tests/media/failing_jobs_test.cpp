// Media jobs that fail on the way: the disk fills, the folder refuses files, a tool stops halfway. Whatever happens,
// the sources stay as they were and no file lies under a name that the session would use unless it is complete.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "media/wav_info.hpp"
#include "support/paths.hpp"

namespace quorvel::test {
namespace {

using namespace RPPAudioPipeline;
using testing::Contains;
using testing::HasSubstr;

/// Lets no file of this process or its children grow past `bytes`, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &outer_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, outer_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &outer_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit outer_{};
    void (*previous_)(int) = nullptr;
};

class FailingJobs : public testing::Test {
protected:
    void SetUp() override {
        add(writeWav(folder / "src/Foo.L.wav", {.channelValues = {1}, .frames = 48000}), "Foo.L");
        add(writeWav(folder / "src/Foo.R.wav", {.channelValues = {2}, .frames = 48000}), "Foo.R");
        add(writeWav(folder / "src/slow.wav", {.channelValues = {3}, .frames = 44100, .sampleRate = 44100}), "slow");
        add(writeWav(folder / "src/plain.wav", {.channelValues = {4}, .frames = 48000}), "plain");
        if (findExecutable("ffmpeg")) {
            add(writeTone(folder / "src/tone.mp3", 48000), "tone");
            add(writeTone(folder / "src/tone.wv", 44100), "wv");
        }
        for (const ZelPoolFile& file : spec.poolFiles) sources[file.path] = readFile(file.path);
    }

    void add(const std::string& path, const std::string& name) {
        spec.poolFiles.push_back({.path = path, .name = name});
        track.clips.push_back({.sourceFile = name, .end = 10});
    }

    void materialize(bool standalone) { materializeAudio(spec, {output(), standalone, false}, report); }

    std::string output() const { return folder / "out"; }

    std::vector<std::string> messages() const {
        return mapped(report.entries, [](auto& entry) { return entry.message; });
    }

    /// Every file below the output folder, hidden ones included.
    std::vector<std::string> written() const {
        std::vector<std::string> files;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(output(), ignored)) {
            if (!entry.is_directory()) files.push_back(entry.path());
        }
        return files;
    }

    void expectSourcesKept() const {
        for (const auto& [path, content] : sources) EXPECT_TRUE(readFile(path) == content) << path;
    }

    /// Each file that the pool links lies complete under its name, and nothing else was left behind.
    void expectOnlyCompleteFiles() const {
        for (const std::string& path : written()) {
            const bool linked = std::ranges::any_of(spec.poolFiles, [&](auto& file) { return file.path == path; });
            EXPECT_TRUE(linked) << "left behind: " << path;
            const WAVMerger::WAVInfo info = WAVMerger::readInfo(path);
            EXPECT_GE(*fileSize(path), uint64_t(info.dataOffset + info.dataSize)) << path;
        }
    }

    TemporaryDirectory folder;
    PTXSessionSpec spec;
    PTXTrackSpec& track = spec.tracks.emplace_back();
    RPPPreflightReport report;
    std::map<std::string, Bytes> sources;
};

TEST_F(FailingJobs, AFullDiskKeepsTheSourcesAndLinksThem) {
    {
        // Room for the short tones, not for the long files.
        const FileSizeLimit full(100'000);
        materialize(true);
    }
    expectSourcesKept();
    expectOnlyCompleteFiles();
    const auto linked = mapped(spec.poolFiles, [](auto& file) { return file.path; });
    for (const std::string name : {"Foo.L.wav", "Foo.R.wav", "slow.wav", "plain.wav"}) {
        EXPECT_THAT(linked, Contains(folder / ("src/" + name)));
    }
    EXPECT_THAT(messages(), Contains(HasSubstr("Failed to merge split-mono group 'Foo'")));
    EXPECT_THAT(messages(), Contains(HasSubstr("transcode failed on 'slow.wav'")));
    EXPECT_THAT(messages(), Contains(HasSubstr("Could not copy 'plain.wav'")));
}

TEST_F(FailingJobs, AFileInPlaceOfTheFolderIsReported) {
    // It stops even a user who may write anywhere.
    createDirectories(output());
    writeFileAtomically(folder / "out/Audio Files", "in the way");
    materialize(true);
    EXPECT_THAT(messages(), Contains(HasSubstr("Could not create")));
    expectSourcesKept();
    EXPECT_EQ(readTextFile(folder / "out/Audio Files"), "in the way");
}

TEST_F(FailingJobs, AReadOnlyFolderIsReported) {
    createDirectories(output());
    std::filesystem::permissions(output(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::access(output().c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write into a read-only folder";
    materialize(true);
    std::filesystem::permissions(output(), std::filesystem::perms::owner_all);
    expectSourcesKept();
    EXPECT_THAT(written(), testing::IsEmpty());
    EXPECT_THAT(messages(), Contains(HasSubstr("Could not create")));
}

TEST_F(FailingJobs, AToolThatStopsHalfwayLeavesNothingUnderItsName) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("wvunpack");
    const std::string bin = folder / "bin";
    createDirectories(bin);
    const auto script = [&](const std::string& name, const std::string& body) {
        writeFileAtomically(joinPath(bin, name), "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\nexit 1\n");
        std::filesystem::permissions(joinPath(bin, name), std::filesystem::perms::owner_all);
        return joinPath(bin, name);
    };
    // Half a stream on the pipe; half a file where wvunpack was told to write.
    script("ffmpeg", "'" + *findExecutable("ffmpeg") + "' \"$@\" | head -c 30000");
    std::filesystem::create_symlink(*findExecutable("ffprobe"), bin + "/ffprobe");
    const ScopedVariable decoder(
        "PT_WVUNPACK", script("wvunpack", "'" + *findExecutable("wvunpack") + "' \"$@\"; truncate -s 5000 \"$4\""));
    const ScopedVariable path("PATH", bin);

    materialize(false);
    expectSourcesKept();
    expectOnlyCompleteFiles();
    for (const std::string name : {"slow.wav", "tone.mp3", "tone.wv"}) {
        EXPECT_THAT(messages(), Contains(HasSubstr("transcode failed on '" + name + "'")));
    }
    EXPECT_EQ(written().size(), 1U);  // the merged pair
}

}  // namespace
}  // namespace quorvel::test
