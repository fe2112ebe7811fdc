#pragma once

#include <cstddef>

namespace quorvel {

/// Fills in the pages of the `size` bytes at `start` now, without changing what they hold: in one call, and for a block
/// of many megabytes side by side on several threads. Otherwise the system fills each page when it is first touched,
/// one fault after another on the thread that touches it, which costs a fifth more for a block of a few hundred
/// kilobytes and several times as long for one of many megabytes. For a block that is about to be filled whole; a
/// small one, or a system that cannot, is left as it is.
void fillPagesAhead(void* start, size_t size);

/// Gives the pages of freed blocks back to the system, which the heap otherwise keeps for blocks to come. For the
/// moment before a block that none of them can hold, so that the two are not held at once.
void releaseFreedMemory();

/// Gives back to the system the whole pages within the `size` bytes at `start`, whose contents are done with: for a
/// block about to be freed whose pages the heap would keep. Its pages read as zeros if touched again.
void releasePagesOf(void* start, size_t size);

}  // namespace quorvel
