// What a conversion writes beside the sessions already in its folder: a file is known by what it holds, so an older
// session plays what it played however its sources change, whatever is converted beside it, and whenever a run is
// killed; and two runs into one folder take turns. Each session is read by the reader written apart from ours.

#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "convert/session_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/sha256.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using test::runQuorvel;
using ::testing::HasSubstr;

/// A REAPER project with a track for each file in "Media/": mono takes at 48 kHz, which a standalone session copies;
/// a split-mono pair, which it merges; and a take at 44.1 kHz, which it resamples.
struct Project {
    explicit Project(size_t takes, int32_t first, int64_t frames = 4800) : takes(takes) {
        std::vector<std::string> names;
        for (size_t index = 0; index < takes; ++index) names.push_back(fmt::format("take{}.wav", index));
        names.insert(names.end(), {"pair.L.wav", "pair.R.wav", "slow.wav"});
        std::string text = "<REAPER_PROJECT 0.1 \"7.0/linux64\" 0\n  SAMPLERATE 48000 0 0\n";
        for (const std::string& name : names) {
            text += fmt::format(
                "  <TRACK\n    NAME \"{0}\"\n    <ITEM\n      POSITION 0\n      LENGTH 0.05\n      NAME \"{0}\"\n"
                "      <SOURCE WAVE\n        FILE \"Media/{0}\"\n      >\n    >\n  >\n",
                name);
        }
        writeFileAtomically(folder / "project.rpp", text + ">\n");
        write(first, frames);
    }

    /// Gives every file samples of its own: `first` + its index.
    void write(int32_t first, int64_t frames) const {
        for (size_t index = 0; index < takes; ++index) {
            test::writeWav(media(fmt::format("take{}.wav", index)),
                           {.channelValues = {first + static_cast<int32_t>(index)}, .frames = frames});
        }
        test::writeWav(media("pair.L.wav"), {.channelValues = {first + 50}, .frames = frames});
        test::writeWav(media("pair.R.wav"), {.channelValues = {first + 51}, .frames = frames});
        test::writeWav(media("slow.wav"), {.channelValues = {first + 60}, .frames = frames, .sampleRate = 44100});
    }

    std::string rpp() const { return folder / "project.rpp"; }
    std::string media(std::string_view name) const { return folder / ("Media/" + std::string(name)); }

    size_t takes;
    TemporaryDirectory folder;
};

/// What a session plays: for each clip, as ptx-facts reads it, its track, its name, its file's name and a digest of
/// every byte of that file; and the first sample of each take.
struct Played {
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> clips;
    std::map<std::string, int32_t> firstSamples;
    bool operator==(const Played&) const = default;
};

Played playedBy(const std::string& session) {
    Played played;
    const Json facts = test::outsideFacts(session);
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& clip : track["clips"]) {
            const std::string file = clip.value("sourceFile", "");
            const std::string path = joinPath(audioFilesFolder(session), file);
            const std::string name = clip.value("name", "");
            played.clips.emplace_back(track.value("name", ""), name, file,
                                      isRegularFile(path) ? hexText(sha256(readFile(path))) : "");
            if (name.starts_with("take") && isRegularFile(path)) {
                played.firstSamples[name] = test::readChannelValues(path).at(0);
            }
        }
    }
    return played;
}

const std::map<std::string, int32_t>& firstSamples(const Played& played) { return played.firstSamples; }

std::map<std::string, int32_t> takeValues(size_t takes, int32_t first) {
    std::map<std::string, int32_t> values;
    for (size_t index = 0; index < takes; ++index) {
        values[fmt::format("take{}", index)] = first + static_cast<int32_t>(index);
    }
    return values;
}

/// Every file below a folder, hidden ones too, with the file's inode: a file written again gets a new one.
std::map<std::string, ino_t> filesBelow(const std::string& folder) {
    std::map<std::string, ino_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &status) == 0) {
            files[entry.path().string().substr(folder.size() + 1)] = status.st_ino;
        }
    }
    return files;
}

/// Writes another value into every sample of a mono 24-bit file, in place, and gives it back its modification time.
void rewriteInPlace(const std::string& path, int32_t value) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Bytes content = readFile(path);
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string_view::npos) << path;
    for (size_t offset = data + 8; offset + 3 <= content.size(); offset += 3) {
        for (size_t byte = 0; byte < 3; ++byte) content[offset + byte] = static_cast<uint8_t>(value >> (8 * byte));
    }
    const int file = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(file, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(file, times);
    ::close(file);
}

void convert(const std::vector<std::string>& arguments) {
    const ProcessResult result = runQuorvel(arguments);
    ASSERT_TRUE(result.succeeded()) << result.output;
}

class MediaIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_OUTSIDE_READERS();
        if (!findExecutable("ffmpeg")) GTEST_SKIP() << "no ffmpeg, which resamples";
    }

private:
    const TemporaryDirectory home_;
    const test::ScopedVariable homeVariable_{"HOME", home_.path()};
    const test::ScopedVariable configVariable_{"XDG_CONFIG_HOME", home_.path()};
};

TEST_F(MediaIdentity, AChangedSourceNeverReachesAnOlderSessionAndARunOfTheSameWritesNothing) {
    const Project project(6, 10);
    const TemporaryDirectory output;
    const std::string first = output / "first.ptx";
    convert({"--convert", project.rpp(), first});
    const Played firstPlays = playedBy(first);
    ASSERT_EQ(firstSamples(firstPlays), takeValues(6, 10));

    // Again, with the same sources: every copy, merge and resample is known for what it is.
    const auto files = filesBelow(output.path());
    convert({"--convert", project.rpp(), first});
    auto again = filesBelow(output.path());
    again.erase("first.ptx");
    for (auto [path, inode] : files) {
        if (path != "first.ptx") {
            EXPECT_EQ(again[path], inode) << path << " was written again";
        }
    }
    EXPECT_EQ(again.size() + 1, files.size());
    EXPECT_EQ(playedBy(first), firstPlays);

    // The same paths with other samples, at the same size and time; a second project plays them beside the first.
    rewriteInPlace(project.media("take1.wav"), 71);
    rewriteInPlace(project.media("pair.R.wav"), 72);
    rewriteInPlace(project.media("slow.wav"), 73);
    writeFileAtomically(project.folder / "second.rpp", readTextFile(project.rpp()));
    const std::string second = output / "second.ptx";
    const ProcessResult result = runQuorvel({"--convert", project.folder / "second.rpp", second});
    ASSERT_TRUE(result.succeeded()) << result.output;
    EXPECT_THAT(result.output, HasSubstr("'Audio Files/take1.wav' is another session's file and stays as it is — "
                                         "this one's is 'Audio Files/take1_2.wav'"));
    EXPECT_EQ(playedBy(first), firstPlays);
    const Played secondPlays = playedBy(second);
    auto heard = takeValues(6, 10);
    heard["take1"] = 71;
    EXPECT_EQ(firstSamples(secondPlays), heard);
    EXPECT_NE(secondPlays, firstPlays);

    // The first project run again plays its sources as they are now, and the second session what it played.
    convert({"--convert", project.rpp(), first});
    EXPECT_EQ(firstSamples(playedBy(first)), heard);
    EXPECT_EQ(playedBy(second), secondPlays);
    const auto settled = filesBelow(output.path());
    convert({"--convert", project.rpp(), first});
    convert({"--convert", project.folder / "second.rpp", second});
    EXPECT_EQ(filesBelow(output.path()).size(), settled.size());
}

/// The FILE lines of a REAPER project, each with the first sample of the file it names.
std::map<std::string, int32_t> playedByProject(const std::string& project) {
    std::map<std::string, int32_t> played;
    const std::string text = readTextFile(project);
    for (const std::string_view line : splitLines(text)) {
        const std::string_view trimmedLine = trimmed(line);
        if (!trimmedLine.starts_with("FILE ")) continue;
        std::string file(trimmed(trimmedLine.substr(5)));
        if (file.starts_with('"')) file = file.substr(1, file.size() - 2);
        played[file] = test::readChannelValues(joinPath(parentPath(project), file)).at(0);
    }
    return played;
}

TEST_F(MediaIdentity, AChangedSourceNeverReachesAnOlderREAPERProject) {
    const Project project(3, 10);
    const TemporaryDirectory output;
    convert({"--convert", project.rpp(), output / "pt/session.ptx"});
    convert({"--convert", output / "pt/session.ptx", output / "back/first.rpp", "--copyAllAudio"});
    const auto firstPlays = playedByProject(output / "back/first.rpp");
    ASSERT_EQ(firstPlays.at("Media/take0.wav"), 10);

    rewriteInPlace(output / "pt/Audio Files/take0.wav", 81);
    convert({"--convert", output / "pt/session.ptx", output / "back/second.rpp", "--copyAllAudio"});
    EXPECT_EQ(playedByProject(output / "back/first.rpp"), firstPlays);
    const auto secondPlays = playedByProject(output / "back/second.rpp");
    EXPECT_EQ(secondPlays.at("Media/take0_2.wav"), 81);
    EXPECT_EQ(secondPlays.at("Media/take1.wav"), 11);

    const auto files = filesBelow(output.path());
    convert({"--convert", output / "pt/session.ptx", output / "back/second.rpp", "--copyAllAudio"});
    EXPECT_EQ(filesBelow(output.path()).size(), files.size());
}

/// Starts the program in a process group of its own, with its output in `log`.
pid_t start(const std::vector<std::string>& arguments, const std::string& log) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = test::startQuorvel(arguments, out);
    close(out);
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(MediaIdentity, AKilledRunAfterTheSourcesChangedLeavesTheOlderSessionPlayingItsAudio) {
    const Project project(8, 10, 240'000);
    const TemporaryDirectory output;
    const TemporaryDirectory scratch;
    const std::string session = output / "session.ptx";
    const auto begin = std::chrono::steady_clock::now();
    convert({"--convert", project.rpp(), session});
    const auto length = std::chrono::steady_clock::now() - begin;
    const Played older = playedBy(session);
    const Bytes olderSession = readFile(session);
    const auto olderFiles = filesBelow(output.path());
    project.write(40, 240'000);

    int killedBeforeTheEnd = 0;
    // Ten moments over the length of a run.
    for (int tenth = 0; tenth < 10; ++tenth) {
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(length * tenth / 10);
        const std::string moment = fmt::format("killed after {} µs", delay.count());
        const pid_t run = start({"--convert", project.rpp(), session}, scratch / "run.log");
        std::this_thread::sleep_for(delay);
        kill(-run, SIGKILL);
        kill(run, SIGKILL);
        const int status = waitFor(run);
        // A run that named its session before the kill, last, has replaced it; any other has left it as it was.
        const bool isReplaced = readFile(session) != olderSession;
        const Played plays = playedBy(session);
        if (isReplaced) {
            EXPECT_EQ(firstSamples(plays), takeValues(8, 40)) << moment;
        } else {
            EXPECT_NE(status, 0) << moment;
            ++killedBeforeTheEnd;
            EXPECT_EQ(plays, older) << moment;
        }
        for (const auto& [path, inode] : olderFiles) {
            if (path != "session.ptx") {
                EXPECT_EQ(filesBelow(output.path()).at(path), inode) << path << ", " << moment;
            }
        }

        // The next run leaves the files of the older session as they are, and plays the new audio.
        convert({"--convert", project.rpp(), output / "next.ptx"});
        EXPECT_EQ(firstSamples(playedBy(output / "next.ptx")), takeValues(8, 40)) << moment;
        for (const auto& [path, inode] : olderFiles) {
            if (path != "session.ptx") {
                EXPECT_EQ(filesBelow(output.path()).at(path), inode) << path << ", " << moment;
            }
        }
        if (!isReplaced) {
            EXPECT_EQ(playedBy(session), older) << moment;
        }

        // The next moment starts from the older session and its files.
        for (const auto& [path, inode] : filesBelow(output.path())) {
            if (!olderFiles.contains(path)) removeAll(output / path);
        }
        writeFileAtomically(session, olderSession);
    }
    EXPECT_GT(killedBeforeTheEnd, 0);
}

TEST_F(MediaIdentity, TwoRunsIntoOneFolderTakeTurnsAndEachSessionPlaysItsOwnAudio) {
    const Project one(6, 10);
    const Project other(6, 30);
    const TemporaryDirectory scratch;
    constexpr int races = 20;
    std::vector<std::unique_ptr<TemporaryDirectory>> outputs;
    bool anyWaited = false;
    for (int race = 0; race < races; ++race) {
        // Into a folder that is not there yet, which either run may make.
        const TemporaryDirectory& output = *outputs.emplace_back(std::make_unique<TemporaryDirectory>());
        const pid_t first = start({"--convert", one.rpp(), output / "new/one.ptx"}, scratch / "one.log");
        const pid_t second = start({"--convert", other.rpp(), output / "new/other.ptx"}, scratch / "other.log");
        ASSERT_EQ(waitFor(first), 0) << readTextFile(scratch / "one.log");
        ASSERT_EQ(waitFor(second), 0) << readTextFile(scratch / "other.log");
        for (const char* log : {"one.log", "other.log"}) {
            anyWaited = anyWaited || readTextFile(scratch / log).find("Waiting for another run") != std::string::npos;
        }
    }
    EXPECT_TRUE(anyWaited) << "no run waited for the other";

    // Read side by side, since the outside reader takes its time to start.
    std::vector<std::pair<Played, Played>> plays(races);
    std::atomic<int> next = 0;
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 3; ++reader) {
        readers.emplace_back([&] {
            for (int race = next++; race < races; race = next++) {
                plays[race] = {playedBy(*outputs[race] / "new/one.ptx"), playedBy(*outputs[race] / "new/other.ptx")};
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    for (int race = 0; race < races; ++race) {
        EXPECT_EQ(firstSamples(plays[race].first), takeValues(6, 10)) << "race " << race;
        EXPECT_EQ(firstSamples(plays[race].second), takeValues(6, 30)) << "race " << race;
    }
}

}  // namespace
}  // namespace quorvel
