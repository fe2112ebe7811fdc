// What the built program answers when the media of a conversion let it down: a disk that fills up under the bundle,
// files that a killed run left behind, a damaged header and a file that is no audio at all. And what a second run into
// the same folder writes again: only what has changed.

#include <fmt/core.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/atomic_file.hpp"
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

/// A REAPER project in "src/" with one track per file, each of which is a mono WAV of `frames` unless the test
/// writes it otherwise; a pair named X.L.wav and X.R.wav plays on one stereo track.
struct Project {
    explicit Project(const std::vector<std::string>& fileNames, int64_t frames = 4800) {
        std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
        for (const std::string& name : fileNames) {
            test::writeWav(source / ("Media/" + name), {.frames = frames});
            text += fmt::format(
                "  <TRACK\n    NAME \"{0}\"\n    <ITEM\n      POSITION 0\n      LENGTH 0.05\n      NAME \"{0}\"\n"
                "      <SOURCE WAVE\n        FILE \"Media/{0}\"\n      >\n    >\n  >\n",
                name);
        }
        writeFileAtomically(source / "project.rpp", text + ">\n");
    }

    std::string rpp() const { return source / "project.rpp"; }
    std::string media(std::string_view name) const { return source / ("Media/" + std::string(name)); }

    TemporaryDirectory source;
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
    // Three files of 1.4 MB each, of which a disk of 2 MB holds one.
    const Project project({"a.wav", "b.wav", "c.wav"}, 480'000);
    const TemporaryDirectory roomy;
    ASSERT_TRUE(runQuorvel({"--convert", project.rpp(), roomy / "session.ptx"}).succeeded());

    const SmallDisk disk("2m");
    if (!disk.isMounted()) GTEST_SKIP() << "no tmpfs can be mounted here, so the full disk is not tried";
    const struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string says;  ///< What the report says before the run ends.
    } cases[] = {
        {{"--convert", project.rpp(), disk / "toPT/session.ptx"}, "toPT/session.ptx", "Could not copy"},
        {{"--convert", roomy / "session.ptx", disk / "toReaper/session.rpp", "--copyAllAudio"},
         "toReaper/session.rpp",
         "Copy: FAILED"},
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
    EXPECT_THAT(result.output, AllOf(HasSubstr("Copy: NOT COPIED 'seven.wav' — no audio reader reads it"),
                                     HasSubstr("Copy: NOT COPIED 'text.wav' — no audio reader reads it"),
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
