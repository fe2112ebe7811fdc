#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <type_traits>
#include <utility>

// Side work: every thread that a road starts beside its own is started by `startBeside`, on its own or for
// `parallelFor`, with as many threads as `machineThreads` or `threadsForFiles` gives.

namespace quorvel {

/// Starts `work` on a thread of its own beside the caller, which takes its result, or what it threw, from the future
/// that it gives; a future that is not asked is waited for when it is destroyed. Throws `std::system_error` when the
/// system has no thread to give, so that the caller can do the work itself.
template <typename Work>
[[nodiscard]] std::future<std::invoke_result_t<std::decay_t<Work>>> startBeside(Work&& work) {
    return std::async(std::launch::async, std::forward<Work>(work));
}

/// Calls `body` with each index below `count`, on at most `maxThreads` threads and no more than the machine has
/// cores. After an exception no further call starts, and that of the lowest index is rethrown.
void parallelFor(size_t count, const std::function<void(size_t)>& body, size_t maxThreads = 8);

/// The threads that the machine runs at once; at least one.
size_t machineThreads();

/// How many threads to look up or read the headers of `count` files with. Each costs a few calls to the system, and
/// starting a thread as much as several of them, so a thread is started for each few dozen, up to eight.
size_t threadsForFiles(size_t count);

}  // namespace quorvel
