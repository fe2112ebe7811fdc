#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <utility>

#include "support/log.hpp"

namespace quorvel {

/// The files that a run makes, counted on one bar: "Copying video files (3/620)...". The total is foreseen before the
/// first file is made, as far as the run can tell then, and each stage settles its share once it knows it exactly. Each
/// file is told once, from whichever thread made it.
class FileTally {
public:
    explicit FileTally(ProgressCallback progress = {}) : progress_(std::move(progress)) {}
    FileTally(const FileTally&) = delete;
    FileTally& operator=(const FileTally&) = delete;

    /// Adds files to the total.
    void foresee(size_t files) const { total_ += files; }
    /// A stage that was foreseen to make `foreseen` files made `files`.
    void settle(size_t foreseen, size_t files) const {
        total_ += files;
        total_ -= foreseen;
    }
    /// One more file is made, whether this run wrote it or found it made: "Copying audio files (3/12)...".
    void made(std::string_view doing, std::string_view detail = {}) const {
        // Counted and told under one lock, so that the counts reach the bar in the order they were made.
        const std::lock_guard lock(telling_);
        ++done_;
        say(doing, detail);
    }
    /// Tells how far the run is, in the words of what it is doing, with `detail` after the count.
    void tell(std::string_view doing, std::string_view detail = {}) const {
        const std::lock_guard lock(telling_);
        say(doing, detail);
    }
    size_t madeCount() const { return done_; }
    /// Whether anyone is told: a run without a bar need not word anything.
    bool isShown() const { return static_cast<bool>(progress_); }

private:
    void say(std::string_view doing, std::string_view detail) const {
        if (!progress_) return;
        const size_t done = done_;
        progress_(fmt::format("{} ({}/{}{}{})...", doing, done, std::max(done, total_.load()),
                              detail.empty() ? "" : ", ", detail));
    }

    ProgressCallback progress_;
    mutable std::mutex telling_;
    mutable std::atomic<size_t> done_ = 0;
    mutable std::atomic<size_t> total_ = 0;
};

}  // namespace quorvel
