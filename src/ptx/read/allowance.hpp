#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

#include "ptx/read/import.hpp"

namespace quorvel::ptx::read {

/// Placements share regions, groups and notes, so a few damaged bytes can describe any amount. This keeps what is made
/// of them in proportion to the file. Threads that read beside each other may spend from one allowance at once.
class Allowance {
public:
    explicit Allowance(const PTXParser& parser) : bytes_(base + perByteOfFile * parser.data().size()) {}

    /// Throws `PTXImportError` when it is used up, and then spends nothing.
    void spend(size_t bytes) {
        const size_t before = spent_.fetch_add(bytes, std::memory_order_relaxed);
        if (before > bytes_ || bytes > bytes_ - before) {
            spent_.fetch_sub(bytes, std::memory_order_relaxed);
            throw PTXImportError("The session is damaged: its clips repeat without measure.");
        }
    }

    /// What has been spent of it.
    size_t spent() const { return spent_.load(std::memory_order_relaxed); }

private:
    static constexpr size_t base = size_t{128} << 20U;
    static constexpr size_t perByteOfFile = 128;

    size_t bytes_;
    std::atomic<size_t> spent_ = 0;
};

/// Spends from an allowance that threads beside spend from too, in batches, so that they do not wait for each other at
/// each spend; what is made before a batch is charged is bounded by the batch.
class AllowanceBatches {
public:
    explicit AllowanceBatches(Allowance& allowance) : allowance_(allowance) {}

    /// Throws `PTXImportError` when the allowance is used up.
    void spend(size_t bytes) {
        held_ += bytes;
        if (held_ >= batch) settle();
    }

    /// Charges what is held; to be called once the spending is done.
    void settle() { allowance_.spend(std::exchange(held_, 0)); }

private:
    static constexpr size_t batch = size_t{1} << 20U;

    Allowance& allowance_;
    size_t held_ = 0;
};

}  // namespace quorvel::ptx::read
