#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/clip_layout.hpp"

namespace quorvel::ptx {

/// A clip or a fade on a playlist.
struct Placement {
    int64_t index = 0;  ///< Of its region or its fade entry.
    int64_t position = 0;
    PositionUnit unit = PositionUnit::samples;
    std::optional<PalettePair> color;
    bool muted = false;
    bool isFade = false;
    bool isMIDI = false;
};

/// Appends the `ContentType::clipPlacement` block; throws an `Error` for a position that five bytes cannot hold.
void appendPlacement(Bytes& out, const Placement& placement);

/// What a session can hold of a clip's place and extent.
struct ClipExtent {
    int64_t start = 0;
    int64_t length = 0;
    int64_t sourceIn = 0;
    std::optional<int64_t> tickPosition;
};

/// The clip's extent with 0 for each negative value, of which it warns. `owner` is its track or playlist.
ClipExtent clipExtent(const PTXClipSpec& clip, std::string_view owner);

}  // namespace quorvel::ptx
