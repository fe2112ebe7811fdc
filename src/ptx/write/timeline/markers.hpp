#pragma once

#include "model/zel_session.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx::write {

/// Throws an `Error` that states the limit when a session cannot hold that many markers.
void checkMarkerLimit(std::span<const ZelMarker> markers);

/// Plans the markers in the order given. One before the start is moved there, and one whose number does not fit is
/// numbered by its place, each with a warning; more than a session holds are refused.
void planMarkers(ImageEdits& edits, ByteView image, std::span<const ZelMarker> markers);

}  // namespace quorvel::ptx::write
