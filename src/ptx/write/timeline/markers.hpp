#pragma once

#include "model/zel_session.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx::write {

/// Plans the markers in the order given. One before the start is moved there, and one whose number does not fit is
/// numbered by its place, each with a warning.
void planMarkers(ImageEdits& edits, ByteView image, std::span<const ZelMarker> markers);

}  // namespace quorvel::ptx::write
