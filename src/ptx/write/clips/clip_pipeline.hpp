#pragma once

#include "ptx/write/clips/clip_ops.hpp"

namespace quorvel::ptx::write {

/// Fills the empty audio playlists with their clips and fades, and adds the regions, fade entries and clip gains that
/// these refer to. A clip whose source is not in the pool is left out with its fades, with a warning.
void writeUnifiedClips(Bytes& image, const PTXSessionSpec& spec, const std::vector<PlannedPlaylist>& playlists);

}  // namespace quorvel::ptx::write
