#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorvel {

/// What has been read of files, by path, for any thread. The lock is never held while a file is read.
template <typename Value>
class PathCache {
public:
    /// The stored value, else what `read` makes of the path. When that throws, nothing is stored.
    template <typename Read>
    Value get(const std::string& path, Read read) {
        std::unique_lock lock(mutex_);
        if (const auto found = values_.find(path); found != values_.end()) return found->second;
        lock.unlock();
        Value value = read(path);
        lock.lock();
        values_.insert_or_assign(path, value);
        return value;
    }

    /// The stored value, if any; it reads nothing.
    std::optional<Value> find(const std::string& path) {
        const std::lock_guard lock(mutex_);
        const auto found = values_.find(path);
        return found == values_.end() ? std::nullopt : std::optional<Value>(found->second);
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
    std::mutex mutex_;
    std::unordered_map<std::string, Value> values_;
};

}  // namespace quorvel
