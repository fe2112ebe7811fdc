#pragma once

#include <array>

#include "support/bytes.hpp"

namespace quorvel {

/// The SHA-256 digest of `data`.
std::array<uint8_t, 32> sha256(ByteView data);

}  // namespace quorvel
