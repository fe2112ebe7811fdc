#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// Brings a spec within what a session can hold, and logs each change. Afterwards no two tracks or playlists share a
/// name, no track name is longer than 199 bytes, every track has one of the known formats, and the frame rate and the
/// bit depth are ones that a session can have.
void prepareWorkingCopy(PTXSessionSpec& spec);

}  // namespace quorvel::ptx::write
