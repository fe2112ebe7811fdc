#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "fixtures.hpp"
#include "media/path_cache.hpp"
#include "media/source_lookups.hpp"
#include "media/wav_writer.hpp"
#include "support/parallel.hpp"

namespace quorvel::test {
namespace {

std::string writeHeader(const std::string& path, int64_t channels) {
    writeFileAtomically(path, wavHeader({.channels = channels}, 4800));
    return path;
}

/// Waits for the threads that read ahead to have read the file.
std::optional<WAVMerger::WAVInfo> readAheadOf(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sourceHeaderRead(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return sourceHeaderRead(path);
}

TEST(SourceLookups, KeepWhatWasReadAheadForTheRunAndNoLonger) {
    const TemporaryDirectory folder;
    const std::string stereo = writeHeader(folder / "stereo.wav", 2);
    const std::string notAudio = folder / "notes.txt";
    writeFileAtomically(notAudio, "not audio");
    {
        const SourceLookups lookups;
        readSourceHeadersAhead({stereo, notAudio, folder / "missing.wav", folder.path()});
        ASSERT_TRUE(readAheadOf(stereo));
        EXPECT_EQ(readAheadOf(stereo)->channels, 2);

        // The run plays what it read, though the file changes under it.
        writeHeader(stereo, 6);
        EXPECT_EQ(sourceHeader(stereo).channels, 2);
        // A file that no header reader reads is read again by whoever asks, and fails there.
        EXPECT_FALSE(sourceHeaderRead(notAudio));
        EXPECT_THROW(sourceHeader(notAudio), WAVMerger::MergeError);
        EXPECT_FALSE(sourceHeaderRead(folder / "missing.wav"));
    }
    // The next run reads the file as it is now, and without a run nothing is kept or read ahead.
    EXPECT_EQ(sourceHeader(stereo).channels, 6);
    readSourceHeadersAhead({stereo});
    EXPECT_FALSE(sourceHeaderRead(stereo));
}

TEST(SourceLookups, EndWhileHeadersAreStillBeingReadAhead) {
    const TemporaryDirectory folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 400; ++i) paths.push_back(writeHeader(folder / (std::to_string(i) + ".wav"), 1 + i % 8));
    for (int run = 0; run < 3; ++run) {
        const SourceLookups lookups;
        readSourceHeadersAhead(paths);
        EXPECT_EQ(sourceHeader(paths[run]).channels, 1 + run % 8);
    }
    EXPECT_FALSE(sourceHeaderRead(paths.back()));
}

TEST(SourceLookups, ReadAheadThePathsThatAreGivenOnTheReadingThread) {
    const TemporaryDirectory folder;
    const std::string mono = writeHeader(folder / "mono.wav", 1);
    const std::string stereo = writeHeader(folder / "stereo.wav", 2);
    const SourceLookups lookups;
    // Paths that cannot be given read nothing, and what is asked is read as it is asked.
    readSourceHeadersAhead([]() -> std::vector<std::string> { throw Error("no paths"); });
    EXPECT_EQ(sourceHeader(mono).channels, 1);

    std::promise<void> given;
    readSourceHeadersAhead([&, ready = given.get_future().share()] {
        ready.wait();
        return std::vector<std::string>{stereo, folder / "missing.wav"};
    });
    // The caller is not held while the paths are not there yet, and the threads read on.
    EXPECT_TRUE(sourceHeadersBeingReadAhead());
    EXPECT_FALSE(sourceHeaderRead(stereo));
    given.set_value();
    ASSERT_TRUE(readAheadOf(stereo));
    const auto read = sourceHeadersRead({mono, stereo, folder / "missing.wav"});
    ASSERT_EQ(read.size(), 3U);
    EXPECT_EQ(read[0]->channels, 1);
    EXPECT_EQ(read[1]->channels, 2);
    EXPECT_FALSE(read[2]);
}

TEST(PathCache, ReadsAPathOnceForThreadsThatAskAtOnceAndKeepsNoFailure) {
    PathCache<int> cache;
    for (const bool fails : {false, true}) {
        std::atomic<int> reads{0};
        std::atomic<int> failures{0};
        parallelFor(
            8,
            [&](size_t) {
                try {
                    cache.get(fails ? "fails" : "reads", [&](const std::string&) {
                        ++reads;
                        // Long enough for every thread to ask while the first one reads.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        if (fails) throw Error("cannot read");
                        return 7;
                    });
                } catch (const Error&) {
                    ++failures;
                }
            },
            8);
        // A failed read is not kept: each thread that waited for it reads the path itself.
        EXPECT_EQ(reads, fails ? 8 : 1) << fails;
        EXPECT_EQ(failures, fails ? 8 : 0) << fails;
        EXPECT_EQ(cache.find("fails"), std::nullopt);
    }
    EXPECT_EQ(cache.find("reads"), 7);
}

TEST(PathCache, FindsEachStoredValueWhereItsPathWasAsked) {
    PathCache<int> cache;
    std::vector<std::string> paths;
    for (int i = 0; i < 100; ++i) {
        paths.push_back("/session/Audio Files/take " + std::to_string(i) + ".wav");
        if (i % 3 != 0) cache.get(paths.back(), [i](const std::string&) { return i; });
    }
    const std::vector<std::optional<int>> found = cache.findEach(paths);
    ASSERT_EQ(found.size(), paths.size());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(found[i], i % 3 != 0 ? std::optional(i) : std::nullopt) << i;
}

}  // namespace
}  // namespace quorvel::test
