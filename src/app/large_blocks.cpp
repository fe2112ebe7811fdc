// The program's own operator new, which asks the system to back each large block with huge pages. A large session's
// image, its file as read and its lists of clips run to hundreds of megabytes, and the system otherwise fills them
// 4 KiB at a time on first touch: a third of converting one. Where the system lends huge pages only on request, this
// is that request; elsewhere it is a no-op. Blocks go to and come from malloc and free as they would without it.

#include <malloc.h>
#include <sys/mman.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;

/// A smaller block may hold no whole huge page.
constexpr std::size_t leastAdvised = 2 * hugePage;

/// How far a place lies past the start of its huge page.
std::size_t intoHugePage(const char* place) { return reinterpret_cast<std::uintptr_t>(place) & (hugePage - 1); }

/// Advises the whole huge pages within the block; the partial ones at its ends stay as they are.
void adviseHugePages(void* block, std::size_t size) {
    char* const start = static_cast<char*>(block);
    char* const first = start + (hugePage - intoHugePage(start)) % hugePage;
    char* const last = start + size - intoHugePage(start + size);
    if (last > first) ::madvise(first, last - first, MADV_HUGEPAGE);
}

/// The end of the part of malloc's main heap that has been advised.
std::atomic<char*> advisedHeapEnd{nullptr};

/// Advises what the main heap grew by since the last call. Small blocks come from there, hundreds of megabytes of
/// them for a large session's records.
void adviseHeapGrowth() {
    char* const top = static_cast<char*>(::sbrk(0));
    char* const end = top - intoHugePage(top);
    char* advised = advisedHeapEnd.load(std::memory_order_relaxed);
    if (end <= advised || !advisedHeapEnd.compare_exchange_strong(advised, end)) return;
    if (advised != nullptr) ::madvise(advised, end - advised, MADV_HUGEPAGE);
}

/// The heap grows by this much at least, so that most of what it grows by is advised before it is touched. It gives
/// back what is freed at its top beyond as much: a large conversion frees the file it read and the records made from
/// it before it builds what it writes, and holding both would double its memory. Every block comes from the heap.
constexpr int heapStep = 1 << 20;
[[maybe_unused]] const int growsAndShrinksInSteps =
    ::mallopt(M_TOP_PAD, heapStep) + ::mallopt(M_TRIM_THRESHOLD, heapStep) + ::mallopt(M_MMAP_MAX, 0);
constexpr unsigned heapLookInterval = 64;
constexpr std::size_t heapLookSize = 64 << 10;

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = std::malloc(size)) {
            if (size >= leastAdvised) adviseHugePages(block, size);
            // The heap grows by `heapStep` at a time, so a look now and then sees a growth before much of it is used.
            thread_local unsigned allocations = 0;
            if (++allocations % heapLookInterval == 0 || size >= heapLookSize) adviseHeapGrowth();
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* tryAllocate(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// The whole set that does not take an alignment, so that every block from one of them goes back through free.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
