/*
 * Keeps one running total that several threads may raise at once, and refuses a request that would
 * pass the limit.
 */
#include "model/repeat_allowance.hpp"

#include <fmt/core.h>

#include "support/error.hpp"

namespace quorvel {

void RepeatAllowance::take(int64_t count, std::string_view what, std::string_view remedy) {
    if (count <= 0) return;
    // Testing `count` first keeps `most - count` from going negative below; a total of exactly
    // `most` still fits.
    if (count <= most) {
        const int64_t before = taken_.fetch_add(count, std::memory_order_relaxed);
        if (before <= most - count) return;
        taken_.fetch_sub(count, std::memory_order_relaxed);
    }
    throw Error(
        fmt::format("{} repeats more than a session holds: with it, what the input repeats makes over {} clips, "
                    "notes or tempo steps; {} first.",
                    what, most, remedy));
}

}  // namespace quorvel
