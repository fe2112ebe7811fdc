#pragma once

#include "model/session_spec.hpp"
#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// The bit depths of a session: 16 and 24 bits, and 32-bit float.
bool isSessionBitDepth(int64_t depth);

/// Writes the sample rate, the bit depth, which is one of a session's, and the frame rate. A rate that Pro Tools does
/// not have is left as in the empty session, with a warning.
void patchSessionFormat(Bytes& image, const PTXSessionSpec& spec);

/// Writes the pan depth, the session's start and length, the display of comments and the interleave setting. Throws an
/// `Error` for a start that the file cannot hold.
void patchSessionSettings(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write
