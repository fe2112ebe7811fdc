#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Side work: every thread that a road starts beside its own is started by `startBeside`, on its own or for
// `parallelFor`, with as many threads as `machineThreads` or `threadsForFiles` gives. A thread whose work has ended
// waits for the next, so that a road that starts work beside it again and again starts few threads.

namespace quorvel {

/// What `startBeside` started: its result, or what it threw, taken once. Work that is not asked is waited for when
/// this is let go, so that nothing it reads is freed under it.
template <typename Result>
class Beside {
public:
    Beside() = default;
    explicit Beside(std::future<Result> future) : future_(std::move(future)) {}
    Beside(Beside&&) noexcept = default;
    Beside& operator=(Beside&& other) noexcept {
        if (this != &other) {
            waitIfStarted();
            future_ = std::move(other.future_);
        }
        return *this;
    }
    ~Beside() { waitIfStarted(); }

    bool valid() const { return future_.valid(); }
    void wait() const { future_.wait(); }
    bool isDone() const { return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    Result get() { return future_.get(); }

    /// The result for several to take. Unlike this, what it gives is not waited for when it is let go.
    std::shared_future<Result> share() { return future_.share(); }

private:
    void waitIfStarted() const {
        if (future_.valid()) future_.wait();
    }

    std::future<Result> future_;
};

namespace detail {

/// Work for a thread to spare, done in two steps: `run` does it and lets it go, and `handBack` then hands back its
/// result, so that whoever waits for it may free what the work held, and finds the thread ready for more.
class SpareWork {
public:
    virtual ~SpareWork() = default;
    virtual void run() = 0;
    virtual void handBack() = 0;
};

/// Runs `work` on a thread whose work has ended, or on a new one when every thread is at work. Throws
/// `std::system_error` when the system has no thread to give.
void runOnSpareThread(std::unique_ptr<SpareWork> work);

template <typename Result, typename Work>
class PromisedWork final : public SpareWork {
public:
    explicit PromisedWork(Work&& work) : work_(std::move(work)) {}
    std::future<Result> future() { return promise_.get_future(); }

    void run() override {
        try {
            if constexpr (std::is_void_v<Result>) {
                (*work_)();
            } else {
                result_.emplace((*work_)());
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        work_.reset();
    }

    void handBack() override {
        if (failure_) {
            promise_.set_exception(failure_);
        } else if constexpr (std::is_void_v<Result>) {
            promise_.set_value();
        } else {
            promise_.set_value(std::move(*result_));
        }
    }

private:
    std::optional<Work> work_;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> result_{};
    std::exception_ptr failure_;
    std::promise<Result> promise_;
};

}  // namespace detail

/// Starts `work` on a thread beside the caller, which takes its result, or what it threw, from what this gives.
/// Throws `std::system_error` when the system has no thread to give, so that the caller can do the work itself.
template <typename Work>
[[nodiscard]] Beside<std::invoke_result_t<std::decay_t<Work>>> startBeside(Work&& work) {
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    auto promised = std::make_unique<detail::PromisedWork<Result, std::decay_t<Work>>>(
        std::decay_t<Work>(std::forward<Work>(work)));
    std::future<Result> future = promised->future();
    detail::runOnSpareThread(std::move(promised));
    return Beside<Result>(std::move(future));
}

/// Calls `body` with each index below `count`, on at most `maxThreads` threads and no more than the machine has
/// cores. After an exception no further call starts, and that of the lowest index is rethrown.
void parallelFor(size_t count, const std::function<void(size_t)>& body, size_t maxThreads = 8);

/// The threads that the machine runs at once; at least one.
size_t machineThreads();

/// How many threads to look up or read the headers of `count` files with. Each costs a few calls to the system, and
/// starting a thread as much as several of them, so a thread is started for each few dozen, up to eight.
size_t threadsForFiles(size_t count);

/// How many threads to share `work` among, of which `worthAThread` pays for starting one, up to eight: at least one, so
/// that a small job is done on the caller's thread alone.
size_t threadsForWork(size_t work, size_t worthAThread);

}  // namespace quorvel
