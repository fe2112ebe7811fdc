#include <fmt/core.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "platform/memory.hpp"
#include "platform/random.hpp"
#include "platform/run_files.hpp"
#include "platform/settings.hpp"
#include "platform/sha256.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel {
namespace {

using ::testing::ElementsAre;

TEST(AtomicFile, LeavesTheEarlierFileAndNoTraceUntilItIsCommitted) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "a", "old");
    AtomicFile(folder / "a").append(asBytes("abandoned"));
    EXPECT_EQ(readTextFile(folder / "a"), "old");
    EXPECT_THAT(listDirectory(folder.path()), ElementsAre("a"));

    AtomicFile tooLong(folder / "b");
    EXPECT_THROW(tooLong.appendFrom(InputFile(folder / "a"), 1, 3), FileError);
    EXPECT_THROW(writeFileAtomically(folder / "missing/a", "x"), FileError);
    EXPECT_THROW(writeFileAtomically(folder.path(), "x"), FileError);
}

TEST(Folders, ALinkThatLeadsNowhereIsNamedWhereAFolderWasToBe) {
    const TemporaryDirectory folder;
    ASSERT_EQ(::symlink((folder / "gone").c_str(), (folder / "media").c_str()), 0);
    for (const std::string& path : {folder / "media", folder / "media/deep"}) {
        try {
            createDirectories(path);
            ADD_FAILURE() << path << " was made";
        } catch (const WriteError& error) {
            EXPECT_EQ(
                std::string(error.what()),
                fmt::format("Cannot create the folder '{}': '{}' is a symbolic link to '{}', which does not exist",
                            path, folder / "media", folder / "gone"));
        }
    }
    EXPECT_FALSE(fileExists(folder / "gone"));
}

TEST(RunOutput, UndoesWhatARunWithoutItsLastFileDidAndNothingThatAnotherMayKeep) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "there", "old");
    {
        RunOutput failed(folder.path());
        createDirectories(folder / "media/deep");
        writeFileAtomically(folder / "media/deep/new", "new");
        writeFileAtomically(folder / "media/deep/new", "made again");
        // What was there before the run, which an older session may play, is replaced by none but its last file.
        EXPECT_THROW(writeFileAtomically(folder / "there", "replaced"), WriteError);
    }
    EXPECT_THAT(listDirectory(folder.path()), ElementsAre("there"));
    EXPECT_EQ(readTextFile(folder / "there"), "old");
    {
        RunOutput kept(folder.path());
        writeFileAtomically(folder / "media", "new");
        kept.commitLast([&] { writeFileAtomically(folder / "there", "replaced"); });
    }
    EXPECT_THAT(listDirectory(folder.path()), ElementsAre("media", "there"));
    EXPECT_EQ(readTextFile(folder / "there"), "replaced");
    {
        // Runs side by side cannot tell their files apart, so what both may have made stays.
        RunOutput other(folder.path());
        auto failed = std::make_unique<RunOutput>(folder.path());
        writeFileAtomically(folder / "shared", "new");
        failed.reset();
        EXPECT_TRUE(fileExists(folder / "shared"));
    }
    EXPECT_FALSE(fileExists(folder / "shared"));
}

// Another process stands in for a run in a container, whose process number means nothing here: it holds the folder's
// lock and a temporary file in it, named as one of a process that is not there.
TEST(RunOutput, RunsIntoOneFolderTakeTurnsAndKnowLiveTemporariesByTheLock) {
    const TemporaryDirectory folder;
    const std::string temporary = folder / ".quorvel-2147483646-0.part";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        const RunOutput run(folder.path());
        writeFileAtomically(temporary, "being written");
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    removeAbandonedTemporaryFiles(folder.path());
    EXPECT_TRUE(fileExists(temporary));
    std::atomic<bool> started = false;
    std::thread second([&] {
        const RunOutput run(folder.path());
        started = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(started) << "a second run did not wait for the first";
    EXPECT_TRUE(fileExists(temporary));

    // The system gives up the lock of a killed run, and what it left is known for abandoned.
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    second.join();
    EXPECT_TRUE(started);
    EXPECT_FALSE(fileExists(temporary));
    close(ready[0]);
    close(ready[1]);
}

TEST(AtomicFile, WithoutExtendedAttributesTheFolderKeepsWhatAFileWasMadeFrom) {
    const TemporaryDirectory disk;
    if (::mount("ramfs", disk.path().c_str(), "ramfs", 0, nullptr) != 0) {
        GTEST_SKIP() << "no ramfs can be mounted here, so a disk without extended attributes is not tried";
    }
    struct Unmount {
        const std::string& path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk.path()};
    writeFileAtomically(disk / "source", "take one");
    const auto origin = originOf({disk / "source"}, "copy");
    ASSERT_TRUE(origin);

    // Written whole, and named after it was noted as a temporary file.
    AtomicFile file(disk / "whole");
    file.recordOrigin(*origin);
    file.append(asBytes(std::string_view("copy")));
    file.commit();
    const std::string temporary = newTemporaryPath(disk.path());
    writeFileAtomically(temporary, "copy");
    ASSERT_TRUE(recordOriginOf(temporary, *origin));
    moveFile(temporary, disk / "moved");
    for (const char* name : {"whole", "moved"}) {
        EXPECT_TRUE(isMadeFrom(disk / name, origin)) << name;
        EXPECT_EQ(recordedOrigin(disk / name), origin) << name;
        EXPECT_FALSE(isMadeFrom(disk / name, originOf({disk / "source"}, "other"))) << name;
    }

    // Rewritten many times, the record keeps the last of each name, and the names of files that are gone go.
    for (int time = 0; time < 600; ++time) {
        AtomicFile again(disk / "again");
        again.recordOrigin(*originOf({disk / "source"}, fmt::format("copy {}", time)));
        again.append(asBytes(std::string_view("copy")));
        again.commit();
    }
    removeAll(disk / "moved");
    EXPECT_TRUE(isMadeFrom(disk / "again", originOf({disk / "source"}, "copy 599")));
    EXPECT_FALSE(isMadeFrom(disk / "again", originOf({disk / "source"}, "copy 598")));
    EXPECT_TRUE(isMadeFrom(disk / "whole", origin));
    EXPECT_LT(splitLines(readTextFile(disk / ".quorvel.origins")).size(), 300U);

    // A file that changed since is no longer what it was made from.
    writeFileAtomically(disk / "changed", "copy");
    ASSERT_TRUE(recordOriginOf(disk / "changed", *origin));
    writeFileAtomically(disk / "changed", "other");
    EXPECT_FALSE(isMadeFrom(disk / "changed", origin));
    EXPECT_THAT(listDirectory(disk.path()), ElementsAre(".quorvel.origins", "again", "changed", "source", "whole"));
}

TEST(Files, APipeIsRefusedRatherThanWaitedFor) {
    const TemporaryDirectory folder;
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    EXPECT_THROW(readFile(folder / "pipe.wav"), FileError);
}

TEST(Files, SameContentIsEveryByteAlike) {
    const TemporaryDirectory folder;
    // Longer than one block, so that a difference in the second block counts.
    const std::string content(size_t{1} << 20 | 5, 'a');
    std::string lastDiffers = content;
    lastDiffers.back() = 'b';
    writeFileAtomically(folder / "a", content);
    writeFileAtomically(folder / "same", content);
    writeFileAtomically(folder / "last", lastDiffers);
    writeFileAtomically(folder / "short", content.substr(1));
    ASSERT_EQ(::symlink((folder / "a").c_str(), (folder / "link").c_str()), 0);
    const std::pair<const char*, bool> cases[] = {
        {"same", true}, {"link", true}, {"last", false}, {"short", false}, {"missing", false}};
    for (const auto& [name, same] : cases) EXPECT_EQ(haveSameContent(folder / "a", folder / name), same) << name;
    EXPECT_FALSE(haveSameContent(folder.path(), folder.path()));
    // What a file holds against bytes in memory: a link is not the file that it leads to.
    const std::pair<const char*, bool> held[] = {
        {"same", true}, {"link", false}, {"last", false}, {"short", false}, {"missing", false}};
    for (const auto& [name, same] : held) EXPECT_EQ(holdsExactly(folder / name, asBytes(content)), same) << name;
    EXPECT_FALSE(holdsExactly(folder.path(), {}));
}

// A block filled in ahead keeps every byte it held, whether it is filled in one call or on several threads.
TEST(Memory, PagesFilledAheadKeepWhatTheyHold) {
    for (const size_t size : {size_t{300} << 10, size_t{40} << 20}) {
        std::vector<uint8_t> block(size);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
        const std::vector<uint8_t> held = block;
        fillPagesAhead(block.data() + 3, block.size() - 5);
        EXPECT_TRUE(block == held) << size;
    }
}

TEST(Process, ArgumentsMeetNoShellAndBothStreamsAreDrained) {
    EXPECT_EQ(runProcess({"printf", "%s", "$(a); 'b'"}).output, "$(a); 'b'");
    const auto result = runProcess({"sh", "-c", "head -c 200000 /dev/zero >&2; head -c 200000 /dev/zero; exit 3"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output.size(), 200000u);
    EXPECT_THROW(runProcess({"/no/such/program"}), Error);
    EXPECT_THROW(runProcess({"yes"}, [](ByteView) { throw Error("enough"); }), Error);
}

TEST(Process, ABareNameIsNeverFoundInARelativeFolder) {
    const TemporaryDirectory folder;
    writeFileAtomically(folder / "tool", "#!/bin/sh\necho planted\n");
    ASSERT_EQ(::chmod((folder / "tool").c_str(), 0755), 0);
    EXPECT_EQ(runProcess({folder / "tool"}).output, "planted\n");

    const std::string outer = currentDirectory();
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    {
        const test::ScopedVariable path("PATH", ".:");
        EXPECT_THROW(runProcess({"tool"}), FileError);
    }
    ASSERT_EQ(::chdir(outer.c_str()), 0);
}

TEST(Settings, KeepAnEmptyTextAndWhatAnotherProcessStored) {
    const TemporaryDirectory folder;
    const std::string path = folder / "new/settings.json";
    Settings window(path);
    Settings(path).set("routingMode", int64_t{1});
    window.set("name", std::string());

    const Settings stored(path);
    EXPECT_EQ(stored.text("name"), "");
    EXPECT_EQ(stored.integer("routingMode"), 1);
    EXPECT_FALSE(stored.text("routingMode"));
    writeFileAtomically(path, R"({"routingMode": 18446744073709551615})");
    EXPECT_FALSE(Settings(path).integer("routingMode"));
    writeFileAtomically(path, "{broken");
    EXPECT_FALSE(Settings(path).text("name"));
}

TEST(Random, CanBeReplacedForATest) {
    EXPECT_NE(makeUUIDText(), makeUUIDText());
    const ScopedRandomSource ones([](MutableByteView buffer) { std::ranges::fill(buffer, 0xFF); });
    EXPECT_EQ(makeUUIDText(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
}

TEST(Random, NoIdentifierRepeatsAcrossTheStocksReadAhead) {
    // Far more than the stocks read in turn, so that nearly all come from those read beside, on two threads at once.
    constexpr size_t perThread = 10'000;
    std::vector<std::array<uint8_t, 16>> made[2];
    std::thread other([&] { std::ranges::generate_n(std::back_inserter(made[1]), perThread, makeUUID); });
    std::ranges::generate_n(std::back_inserter(made[0]), perThread, makeUUID);
    other.join();
    std::set<std::array<uint8_t, 16>> distinct(made[0].begin(), made[0].end());
    distinct.insert(made[1].begin(), made[1].end());
    EXPECT_EQ(distinct.size(), 2 * perThread);
}

TEST(Sha256, GivesThePublishedDigest) {
    EXPECT_EQ(hexText(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace quorvel
