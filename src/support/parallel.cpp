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

    const size_t threadCount =
        count < 2 ? count : std::min({count, maxThreads, size_t{std::thread::hardware_concurrency()}});
    std::vector<std::jthread> workers;
    try {
        while (workers.size() + 1 < threadCount) workers.emplace_back(work);
    } catch (const std::system_error&) {
        // The system has no more threads to give; those that started share the work.
    }
    work();
    workers.clear();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvel
