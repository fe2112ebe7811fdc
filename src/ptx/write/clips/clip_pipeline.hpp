#pragma once

#include "ptx/write/clips/clip_ops.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx::write {

/// Plans to fill the empty audio playlists with their clips and fades, and to add the regions, fade entries and clip
/// gains that these refer to. A clip whose source is not in the pool is left out with its fades, with a warning. The
/// edits need neither the playlists, which go with the planning, nor the spec's audio clips, so that these can go
/// before the edits make the image grow.
ImageEdits planUnifiedClips(Bytes& image, const PTXSessionSpec& spec, std::vector<PlannedPlaylist> playlists);

}  // namespace quorvel::ptx::write
