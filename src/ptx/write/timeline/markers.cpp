#include "ptx/write/timeline/markers.hpp"

#include "ptx/format/session_layout.hpp"
#include "ptx/write/templates/map_blocks.hpp"

namespace quorvel::ptx::write {
using namespace format;

void planMarkers(ImageEdits& edits, ByteView image, std::span<const ZelMarker> markers) {
    if (markers.empty()) return;
    const int64_t trackCount = requireBlock(image, ContentType::channelStripList).read(listCount).value_or(0);
    edits.replace(requireBlock(image, ContentType::markerList), markerListBlock(markers, trackCount));
}

}  // namespace quorvel::ptx::write
