#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// The program's operator new hands freed small blocks out again: each must hold what its new owner asked for,
// whichever thread freed it.
TEST(Memory, AFreedBlockThatIsHandedOutAgainHoldsWhatWasAsked) {
    constexpr size_t largest = 1200;
    const auto make = [](std::vector<std::unique_ptr<char[]>>& blocks, size_t size) {
        blocks.emplace_back(new char[size]);
        std::memset(blocks.back().get(), static_cast<int>(size), size);
        EXPECT_GE(::malloc_usable_size(blocks.back().get()), size);
    };
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t size = 0; size <= largest; ++size) make(blocks, size);
    // Freed in another order than they were made, on this thread and on another.
    std::thread([&] {
        for (size_t i = 0; i < blocks.size(); i += 2) blocks[i].reset();
    }).join();
    for (size_t i = 1; i < blocks.size(); i += 2) blocks[i].reset();
    blocks.clear();
    // Larger requests first, so that a block of a smaller size, if it were taken, is there to be taken.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<char[]>> again;
        for (size_t size = largest + 1; size-- > 0;) make(again, size);
    }
}

}  // namespace
}  // namespace quorvel
