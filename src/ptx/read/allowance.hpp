#pragma once

#include <cstddef>

#include "ptx/read/import.hpp"

namespace quorvel::ptx::read {

/// Placements share regions, groups and notes, so a few damaged bytes can describe any amount. This keeps what is made
/// of them in proportion to the file.
class Allowance {
public:
    explicit Allowance(const PTXParser& parser) : bytes_(base + perByteOfFile * parser.data().size()) {}

    /// Throws `PTXImportError` when it is used up.
    void spend(size_t bytes) {
        if (bytes > bytes_ - spent_) throw PTXImportError("The session is damaged: its clips repeat without measure.");
        spent_ += bytes;
    }

    /// What has been spent of it.
    size_t spent() const { return spent_; }

private:
    static constexpr size_t base = size_t{128} << 20U;
    static constexpr size_t perByteOfFile = 128;

    size_t bytes_;
    size_t spent_ = 0;
};

}  // namespace quorvel::ptx::read
