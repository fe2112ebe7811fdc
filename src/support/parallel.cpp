#include "support/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {

void parallelFor(size_t count, const std::function<void(size_t)>& body, size_t maxThreads) {
    std::atomic<size_t> next = 0;
    std::mutex failureMutex;
    std::exception_ptr failure;
    size_t failedIndex = count;

    const auto work = [&] {
        for (size_t index; (index = next++) < count;) {
            try {
                body(index);
            } catch (...) {
                next = count;
                const std::lock_guard lock(failureMutex);
                if (index < failedIndex) {
                    failedIndex = index;
                    failure = std::current_exception();
                }
            }
        }
    };

    const size_t threadCount = count < 2 ? count : std::min({count, maxThreads, machineThreads()});
    std::vector<std::future<void>> workers;
    try {
        while (workers.size() + 1 < threadCount) workers.push_back(startBeside(work));
    } catch (const std::system_error&) {
        // The system has no more threads to give; those that started share the work.
    }
    work();
    workers.clear();
    if (failure) std::rethrow_exception(failure);
}

size_t machineThreads() { return std::max(1U, std::thread::hardware_concurrency()); }

size_t threadsForFiles(size_t count) {
    constexpr size_t filesPerThread = 32;
    constexpr size_t mostThreads = 8;
    return std::min(mostThreads, (count + filesPerThread - 1) / filesPerThread);
}

}  // namespace quorvel
