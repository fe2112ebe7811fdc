#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// Appends the block with the length, the kind and the curve of a fade. The length must not be negative. A crossfade
/// reaches `offset` samples back from its position, from 0 to its length.
void appendFadeSettingsEntry(Bytes& out, const PTXFadeSpec& fade, int64_t offset = 0);

/// The block that `appendFadeSettingsEntry` appends.
Bytes makeFadeSettingsEntry(const PTXFadeSpec& fade, int64_t offset = 0);

}  // namespace quorvel::ptx::write
