// The program's own operator new, which asks the system to back each large block with huge pages. A large session's
// image, its file as read and its lists of clips run to hundreds of megabytes, and the system otherwise fills them
// 4 KiB at a time on first touch: a third of converting one. Where the system lends huge pages only on request, this
// is that request; elsewhere it is a no-op. Blocks come from malloc and go back to free, but for a few of the small
// ones that each thread keeps for its next requests.

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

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

// Under a sanitizer a kept block would hide its use after it was freed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVEL_UNDER_SANITIZER 1
#endif
#endif
#ifdef QUORVEL_UNDER_SANITIZER
constexpr bool keepsFreedBlocks = false;
#else
constexpr bool keepsFreedBlocks = true;
#endif

/// Static objects are made on the main thread.
const pthread_t mainThread = ::pthread_self();

/// The small blocks that a thread has freed, kept by size for its next requests of that size. Malloc keeps a few of
/// each size for a thread, and each beyond those costs it a search of its lists; reading a session makes and frees
/// thousands of one size at a time. A size is a class of malloc's own, so that a kept block fits every request of its
/// class. What is kept is bounded, and goes back to malloc when a thread other than the main one
/// ends.
class KeptBlocks {
public:
    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks&) = delete;
    KeptBlocks& operator=(const KeptBlocks&) = delete;

    ~KeptBlocks() {
        isOpen_ = false;
        // The main thread ends with the process, which gives back all its memory at once.
        if (::pthread_equal(::pthread_self(), mainThread) != 0) return;
        for (Kept*& kept : lists_) {
            while (kept != nullptr) std::free(std::exchange(kept, kept->next));
        }
    }

    void* take(std::size_t size) noexcept {
        const std::size_t kind = kindOfRequest(size);
        if (!isOpen_ || kind >= kinds || lists_[kind] == nullptr) return nullptr;
        Kept* kept = lists_[kind];
        lists_[kind] = kept->next;
        keptBytes_ -= usableOf(kind);
        return kept;
    }

    /// Whether the block is kept; else the caller frees it.
    bool keep(void* block) noexcept {
        if (!isOpen_) return false;
        const std::size_t kind = kindOfUsable(::malloc_usable_size(block));
        if (kind >= kinds || keptBytes_ + usableOf(kind) > mostKeptBytes) return false;
        lists_[kind] = ::new (block) Kept{lists_[kind]};
        keptBytes_ += usableOf(kind);
        return true;
    }

private:
    struct Kept {
        Kept* next;
    };

    // Malloc's classes step by 16 bytes, each holding 8 fewer than its step, from 24 bytes up.
    static constexpr std::size_t step = 16;
    static constexpr std::size_t header = 8;
    static constexpr std::size_t smallest = 24;
    static constexpr std::size_t kinds = 64;
    static constexpr std::size_t mostKeptBytes = std::size_t{1} << 20;

    static constexpr std::size_t usableOf(std::size_t kind) { return kind * step - header; }
    static constexpr std::size_t kindOfUsable(std::size_t usable) { return (usable + header) / step; }
    static constexpr std::size_t kindOfRequest(std::size_t size) {
        return size <= smallest ? kindOfUsable(smallest) : (size + header + step - 1) / step;
    }

    std::array<Kept*, kinds> lists_{};
    std::size_t keptBytes_ = 0;
    bool isOpen_ = true;
};

thread_local KeptBlocks keptBlocks;

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if constexpr (keepsFreedBlocks) {
        if (void* block = keptBlocks.take(size)) return block;
    }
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

void release(void* block) noexcept {
    if (block == nullptr) return;
    if constexpr (keepsFreedBlocks) {
        if (keptBlocks.keep(block)) return;
    }
    std::free(block);
}

}  // namespace

// The whole set that does not take an alignment, so that every block from one of them goes back through free.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
