#pragma once

#include <unordered_map>

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// A clip on a video playlist.
struct VideoClipRef {
    int64_t regionIndex = 0;
    int64_t startFrame = 0;
    std::optional<PalettePair> color;
};

/// The clips of the spec's video tracks that have a region.
using VideoClips = std::unordered_map<const PTXClipSpec*, VideoClipRef>;

/// Puts the spec's video files into the empty video pool, with a region for each file and then for each clip that plays
/// one. A file whose length cannot be told and a clip without a file are left out, with a warning.
VideoClips writeVideoPool(Bytes& image, const PTXSessionSpec& spec, const std::string& sessionDirectory);

}  // namespace quorvel::ptx::write
