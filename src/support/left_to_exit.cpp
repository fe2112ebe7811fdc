#include "support/left_to_exit.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace quorvel {
namespace {

std::atomic<bool> leaves{false};

/// Never destroyed, so that what it holds stays reachable, for leak checkers as well, until the process ends.
struct Kept {
    std::mutex mutex;
    std::vector<std::shared_ptr<const void>> values;
};
Kept& kept() {
    static Kept* const all = new Kept;
    return *all;
}

}  // namespace

void leaveModelsToExit() { leaves.store(true, std::memory_order_relaxed); }

bool leavesModelsToExit() { return leaves.load(std::memory_order_relaxed); }

void detail::keepUntilExit(std::shared_ptr<const void> value) {
    Kept& all = kept();
    const std::lock_guard lock(all.mutex);
    all.values.push_back(std::move(value));
}

}  // namespace quorvel
