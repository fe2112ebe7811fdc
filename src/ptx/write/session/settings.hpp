#pragma once

#include "model/session_spec.hpp"
#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// Writes the sample rate, the bit depth and the frame rate. One that Pro Tools does not have is left as in the empty
/// session, with a warning.
void patchSessionFormat(Bytes& image, const PTXSessionSpec& spec);

/// Writes the pan depth, the session's start and length, the display of comments and the interleave setting. Throws an
/// `Error` for a start that the file cannot hold.
void patchSessionSettings(Bytes& image, const PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write
