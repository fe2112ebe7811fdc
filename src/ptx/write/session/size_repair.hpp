#pragma once

#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// The size of a block counts from behind its size field, seven bytes after the marker. Where the strip list, and the
/// chain of last children that end with it, claim those seven bytes of the next block, takes them off.
void repairOversizedBlocks(Bytes& image);

}  // namespace quorvel::ptx::write
