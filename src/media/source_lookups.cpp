#include "media/source_lookups.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stop_token>
#include <vector>

#include "media/path_cache.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

std::atomic<int> holders{0};

PathCache<PathStatus>& answers() {
    static PathCache<PathStatus> cache;
    return cache;
}

PathCache<WAVMerger::WAVInfo>& headers() {
    static PathCache<WAVMerger::WAVInfo> cache;
    return cache;
}

/// A thread that reads headers ahead, and what tells it to stop.
struct Reader {
    std::stop_source stop;
    Beside<void> done;
};

/// The threads that read headers ahead; each is told to stop, and waited for, when it is let go.
struct Readers {
    std::mutex mutex;
    std::vector<Reader> threads;

    ~Readers() {
        for (Reader& reader : threads) reader.stop.request_stop();
    }
};

/// Made after the caches that its threads fill, so that a process that exits while they read ends them first.
Readers& readers() {
    answers();
    headers();
    static Readers readers;
    return readers;
}

/// A path in a folder that is not there is not there either, so the files that a session recorded on another machine
/// cost one look-up for each folder on the way, not one each.
PathStatus lookUp(const std::string& path) {
    const std::string folder = parentPath(path);
    if (!folder.empty() && folder != "/" && folder != path && !answers().get(folder, lookUp).exists) return {};
    return pathStatus(path);
}

WAVMerger::WAVInfo readHeader(const std::string& path) { return WAVMerger::readInfo(path); }

}  // namespace

SourceLookups::SourceLookups() { ++holders; }

SourceLookups::~SourceLookups() {
    std::vector<Reader> ending;
    {
        const std::lock_guard lock(readers().mutex);
        if (--holders != 0) return;
        ending.swap(readers().threads);
    }
    for (Reader& reader : ending) reader.stop.request_stop();
    ending.clear();  // Each is waited for.
    answers().clear();
    headers().clear();
}

PathStatus sourceStatus(const std::string& path) {
    if (holders == 0) return pathStatus(path);
    return answers().get(path, lookUp);
}

WAVMerger::WAVInfo sourceHeader(const std::string& path) {
    if (holders == 0) return readHeader(path);
    return headers().get(path, readHeader);
}

std::optional<WAVMerger::WAVInfo> sourceHeaderRead(const std::string& path) {
    if (holders == 0) return std::nullopt;
    return headers().find(path);
}

std::vector<std::optional<WAVMerger::WAVInfo>> sourceHeadersRead(const std::vector<std::string>& paths) {
    if (holders == 0) return std::vector<std::optional<WAVMerger::WAVInfo>>(paths.size());
    return headers().findEach(paths);
}

bool sourceHeadersBeingReadAhead() {
    const std::lock_guard lock(readers().mutex);
    return std::ranges::any_of(readers().threads, [](const Reader& reader) { return !reader.done.isDone(); });
}

void readSourceHeadersAhead(std::vector<std::string> paths) {
    if (paths.empty()) return;
    readSourceHeadersAhead([paths = std::move(paths)]() mutable { return std::move(paths); });
}

void readSourceHeadersAhead(std::function<std::vector<std::string>()> paths) {
    if (holders == 0) return;
    std::stop_source stopping;
    auto read = [givePaths = std::move(paths), stop = stopping.get_token()] {
        std::vector<std::string> paths;
        try {
            paths = givePaths();
        } catch (...) {
            return;  // Whoever asks for a header reads it and meets what failed.
        }
        parallelFor(
            paths.size(),
            [&](size_t i) {
                // What is not a file is left to whoever asks, as a failure to read would be.
                if (stop.stop_requested() || !isSourceFile(paths[i])) return;
                try {
                    headers().get(paths[i], readHeader);
                } catch (...) {
                    // Not kept: whoever asks reads it again and meets the failure there.
                }
            },
            threadsForFiles(paths.size()));
    };
    const std::lock_guard lock(readers().mutex);
    if (holders == 0) return;  // The run ended meanwhile.
    try {
        Beside<void> done = startBeside(std::move(read));
        readers().threads.push_back({std::move(stopping), std::move(done)});
    } catch (...) {
        // Without a thread to spare, each header is read when it is asked for.
    }
}

}  // namespace quorvel
