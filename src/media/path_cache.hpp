#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorvel {

/// What has been read of files, by path, for any thread. The lock is never held while a file is read, and a path
/// that one thread reads is read by no other meanwhile: they wait for its value.
template <typename Value>
class PathCache {
public:
    /// The stored value, else what `read` makes of the path. When that throws, nothing is stored, and a thread that
    /// waited for it reads the path itself.
    template <typename Read>
    Value get(const std::string& path, Read read) {
        std::unique_lock lock(mutex_);
        while (true) {
            if (const auto found = values_.find(path); found != values_.end()) return found->second;
            if (reading_.insert(path).second) break;
            readDone_.wait(lock);
        }
        lock.unlock();
        // Those that wait see the value once this thread gives up the lock again, after it is stored.
        const auto done = [&] {
            lock.lock();
            reading_.erase(path);
            readDone_.notify_all();
        };
        try {
            Value value = read(path);
            done();
            values_.insert_or_assign(path, value);
            return value;
        } catch (...) {
            done();
            throw;
        }
    }

    /// The stored value, if any; it reads nothing.
    std::optional<Value> find(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return storedValue(path);
    }

    /// The stored value of each path, if any, under one hold of the lock, which threads that store values meanwhile
    /// would otherwise meet at every path.
    std::vector<std::optional<Value>> findEach(const std::vector<std::string>& paths) {
        std::vector<std::optional<Value>> values;
        values.reserve(paths.size());
        const std::lock_guard lock(mutex_);
        for (const std::string& path : paths) values.push_back(storedValue(path));
        return values;
    }

    void forget(const std::string& path) {
        const std::lock_guard lock(mutex_);
        values_.erase(path);
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        values_.clear();
    }

private:
    std::optional<Value> storedValue(const std::string& path) const {
        const auto found = values_.find(path);
        return found == values_.end() ? std::nullopt : std::optional<Value>(found->second);
    }

    std::mutex mutex_;
    std::condition_variable readDone_;
    std::unordered_map<std::string, Value> values_;
    std::unordered_set<std::string> reading_;  ///< The paths that a thread reads now.
};

}  // namespace quorvel
