#pragma once

#include "support/bytes.hpp"

namespace quorvel {

/// What surrounds a DEFLATE stream: nothing, or zlib's header and checksum.
enum class DeflateFraming { raw, zlib };

/// The output of `inflateBytes`, and why it ends where it does.
struct Inflated {
    enum class End { complete, limitReached, damaged };

    Bytes bytes;
    End end = End::damaged;
};

/// Decompresses at most `limit` bytes. Memory follows the real output, whatever the limit.
Inflated inflateBytes(ByteView compressed, DeflateFraming framing, size_t limit);

/// The data as a zlib stream; empty when the compressor fails.
std::optional<Bytes> zlibWrap(ByteView data);

}  // namespace quorvel
