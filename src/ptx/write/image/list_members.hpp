#pragma once

#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx::write {

/// New members for a list.
struct Members {
    Bytes bytes;
    int64_t count = 0;

    /// Returns the member's place among the new ones.
    int64_t add(ByteView member) {
        append(bytes, member);
        return count++;
    }
};

/// Plans to put the members at the end of a list, in front of the block that closes it if there is one.
void appendMembers(ImageEdits& edits, const format::Block& list, Members members,
                   std::optional<format::ContentType> closing = {});

}  // namespace quorvel::ptx::write
