#include "support/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {
namespace detail {
namespace {

/// The threads that side work runs on. Each waits for more when its work has ended, so that a thread is started only
/// when every one is at work; none ends before the process does.
class SpareThreads {
public:
    void run(std::unique_ptr<SpareWork> work) {
        std::unique_lock lock(mutex_);
        if (queued_.size() < waiting_) {
            queued_.push_back(std::move(work));
            lock.unlock();
            workQueued_.notify_one();
            return;
        }
        lock.unlock();
        std::thread([this, first = std::move(work)]() mutable { serve(std::move(first)); }).detach();
    }

private:
    void serve(std::unique_ptr<SpareWork> work) {
        for (;;) {
            work->run();
            // Counted as waiting before the result is handed back, so that work started by whoever took it comes
            // here rather than to a new thread.
            {
                const std::lock_guard lock(mutex_);
                ++waiting_;
            }
            work->handBack();
            work.reset();
            std::unique_lock lock(mutex_);
            workQueued_.wait(lock, [&] { return !queued_.empty(); });
            --waiting_;
            work = std::move(queued_.front());
            queued_.pop_front();
        }
    }

    std::mutex mutex_;
    std::condition_variable workQueued_;
    std::deque<std::unique_ptr<SpareWork>> queued_;
    size_t waiting_ = 0;  ///< Threads that wait for work, or soon will; each piece of work queued has one of its own.
};

}  // namespace

void runOnSpareThread(std::unique_ptr<SpareWork> work) {
    // Never destroyed: its threads wait on it until the process ends.
    static SpareThreads* const threads = new SpareThreads;
    threads->run(std::move(work));
}

}  // namespace detail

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
    std::vector<Beside<void>> workers;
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

size_t threadsForWork(size_t work, size_t worthAThread) {
    constexpr size_t mostThreads = 8;
    return std::clamp<size_t>(work / std::max<size_t>(worthAThread, 1), 1, mostThreads);
}

size_t threadsForFiles(size_t count) {
    constexpr size_t filesPerThread = 32;
    constexpr size_t mostThreads = 8;
    return std::min(mostThreads, (count + filesPerThread - 1) / filesPerThread);
}

}  // namespace quorvel
