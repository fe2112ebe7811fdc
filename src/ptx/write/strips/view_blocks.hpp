#pragma once

#include "support/bytes.hpp"

// The block of each kind of strip that says how its track looks: shown, without a comment and without a colour.

namespace quorvel::ptx::write {

Bytes audioViewBlock(int64_t trackNumber);
Bytes auxViewBlock(int64_t trackNumber);
Bytes midiViewBlock(int64_t trackNumber);
Bytes videoViewBlock(int64_t trackNumber);

}  // namespace quorvel::ptx::write
