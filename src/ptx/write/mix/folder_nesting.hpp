#pragma once

#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/strips/strip_lookup.hpp"

namespace quorvel::ptx::write {

/// Plans the list of the routing folders that have members, inner folders first. A member that names no track is left
/// out.
void planFolderNesting(ImageEdits& edits, const format::Block& membership, std::span<const TrackStrip> tracks);

}  // namespace quorvel::ptx::write
