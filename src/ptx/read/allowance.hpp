#pragma once

#include <cstddef>

#include "ptx/read/import.hpp"

namespace quorvel::ptx::read {

/// Placements share regions, groups and notes, so a few damaged bytes can describe any amount. This keeps what is made
/// of them in proportion to the file.
class Allowance {
public:
    explicit Allowance(const PTXParser& parser) : bytesLeft_(base + perByteOfFile * parser.data().size()) {}

    /// Throws `PTXImportError` when it is used up.
    void spend(size_t bytes) {
        if (bytes > bytesLeft_) throw PTXImportError("The session is damaged: its clips repeat without measure.");
        bytesLeft_ -= bytes;
    }

private:
    static constexpr size_t base = size_t{128} << 20U;
    static constexpr size_t perByteOfFile = 128;

    size_t bytesLeft_;
};

}  // namespace quorvel::ptx::read
