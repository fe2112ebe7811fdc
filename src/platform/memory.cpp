#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "support/parallel.hpp"

namespace quorvel {
namespace {

constexpr size_t leastFilledAhead = size_t{256} << 10;
constexpr size_t leastFilledBeside = size_t{16} << 20;
constexpr size_t leastShare = size_t{4} << 20;

}  // namespace

void fillPagesAhead(void* start, size_t size) {
    if (size < leastFilledAhead) return;
    const auto pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    char* const block = static_cast<char*>(start);
    const auto intoPage = [&](const char* place) { return reinterpret_cast<uintptr_t>(place) % pageSize; };
    char* const first = block + (pageSize - intoPage(block)) % pageSize;
    const char* const end = block + size - intoPage(block + size);
    const size_t pages = (end - first) / pageSize;
    if (size < leastFilledBeside) {
#ifdef MADV_POPULATE_WRITE
        // In one call rather than a fault for each page. A system that cannot fills them on first touch, as it would
        // have.
        ::madvise(first, pages * pageSize, MADV_POPULATE_WRITE);
#endif
        return;
    }
    const size_t shares = size / leastShare;
    parallelFor(shares, [&](size_t share) {
        const size_t from = pages * share / shares;
        const size_t to = pages * (share + 1) / shares;
        // A write that changes nothing faults each page in. Asking the system to fill the range costs about as much
        // on one thread, but several such requests at once wait for each other, where faults do not.
        for (size_t page = from; page < to; ++page) {
            std::atomic_ref<char>(first[page * pageSize]).fetch_or(0, std::memory_order_relaxed);
        }
    });
}

void releaseFreedMemory() { ::malloc_trim(0); }

void releasePagesOf(void* start, size_t size) {
    const auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const block = static_cast<char*>(start);
    const auto intoPage = [&](const char* place) { return reinterpret_cast<uintptr_t>(place) % pageSize; };
    char* const from = block + (pageSize - intoPage(block)) % pageSize;
    char* const to = block + size - intoPage(block + size);
    if (to > from) ::madvise(from, static_cast<size_t>(to - from), MADV_DONTNEED);
}

}  // namespace quorvel
