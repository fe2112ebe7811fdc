#pragma once

#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// The seed with which every written session is scrambled.
constexpr uint8_t sessionSeed = 0x35;

/// The unscrambled image from which every build starts: 48 kHz, 24 bit, 24 frames a second, a stereo control room,
/// and no tracks or media.
Bytes emptySession();

}  // namespace quorvel::ptx::write
