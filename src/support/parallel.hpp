#pragma once

#include <cstddef>
#include <functional>

namespace quorvel {

/// Calls `body` with each index below `count`, on at most `maxThreads` threads and no more than the machine has
/// cores. After an exception no further call starts, and that of the lowest index is rethrown.
void parallelFor(size_t count, const std::function<void(size_t)>& body, size_t maxThreads = 8);

}  // namespace quorvel
