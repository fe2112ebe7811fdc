#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvel {

/// What has been read of files, by path, for any thread. The lock is never held while a file is read, and a path
/// that one thread reads is read by no other meanwhile: they wait for its value. The paths are shared among several
/// locks by their hash, so that threads that read different files seldom wait for each other's.
template <typename Value>
class PathCache {
public:
    /// The stored value, else what `read` makes of the path. When that throws, nothing is stored, and a thread that
    /// waited for it reads the path itself.
    template <typename Read>
    Value get(const std::string& path, Read read) {
        Shard& shard = shardOf(path);
        std::unique_lock lock(shard.mutex);
        while (true) {
            if (const auto found = shard.values.find(path); found != shard.values.end()) return found->second;
            if (shard.reading.insert(path).second) break;
            shard.readDone.wait(lock);
        }
        lock.unlock();
        // Those that wait see the value once this thread gives up the lock again, after it is stored.
        const auto done = [&] {
            lock.lock();
            shard.reading.erase(path);
            shard.readDone.notify_all();
        };
        try {
            Value value = read(path);
            done();
            shard.values.insert_or_assign(path, value);
            return value;
        } catch (...) {
            done();
            throw;
        }
    }

    /// The stored value, if any; it reads nothing.
    std::optional<Value> find(const std::string& path) {
        Shard& shard = shardOf(path);
        const std::lock_guard lock(shard.mutex);
        return shard.storedValue(path);
    }

    /// The stored value of each path, if any, under one hold of each lock, which threads that store values meanwhile
    /// would otherwise meet at every path.
    std::vector<std::optional<Value>> findEach(const std::vector<std::string>& paths) {
        std::vector<size_t> shardIndices;
        shardIndices.reserve(paths.size());
        for (const std::string& path : paths) shardIndices.push_back(shardIndexOf(path));
        std::vector<std::optional<Value>> values(paths.size());
        for (size_t index = 0; index < shards_.size(); ++index) {
            const std::lock_guard lock(shards_[index].mutex);
            for (size_t i = 0; i < paths.size(); ++i) {
                if (shardIndices[i] == index) values[i] = shards_[index].storedValue(paths[i]);
            }
        }
        return values;
    }

    void forget(const std::string& path) {
        Shard& shard = shardOf(path);
        const std::lock_guard lock(shard.mutex);
        shard.values.erase(path);
    }

    void clear() {
        for (Shard& shard : shards_) {
            const std::lock_guard lock(shard.mutex);
            shard.values.clear();
        }
    }

private:
    struct Shard {
        std::optional<Value> storedValue(const std::string& path) const {
            const auto found = values.find(path);
            return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
        }

        std::mutex mutex;
        std::condition_variable readDone;
        std::unordered_map<std::string, Value> values;
        std::unordered_set<std::string> reading;  ///< The paths that a thread reads now.
    };

    static constexpr size_t shardCount = 16;

    static size_t shardIndexOf(const std::string& path) { return std::hash<std::string>{}(path) % shardCount; }
    Shard& shardOf(const std::string& path) { return shards_[shardIndexOf(path)]; }

    std::array<Shard, shardCount> shards_;
};

}  // namespace quorvel
