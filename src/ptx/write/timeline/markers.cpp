#include "ptx/write/timeline/markers.hpp"

#include "ptx/format/session_layout.hpp"
#include "ptx/write/templates/map_blocks.hpp"
#include "ptx/write/tracks/track_plan.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {
using namespace format;

void checkMarkerLimit(std::span<const ZelMarker> markers) {
    checkLimit(std::ssize(markers), mostSessionMarkers, "markers");
}

void planMarkers(ImageEdits& edits, ByteView image, std::span<const ZelMarker> markers) {
    if (markers.empty()) return;
    checkMarkerLimit(markers);
    // A written marker spans no range: one that spans a range keeps its start, and the report says what is lost.
    for (const ZelMarker& marker : markers) {
        if (!marker.end || *marker.end <= marker.position) continue;
        logWarning(
            "marker '{}' spans samples {} to {}, a range that a written session does not hold — it is a "
            "marker at its start",
            marker.name, marker.position, *marker.end);
    }
    const int64_t trackCount = requireBlock(image, ContentType::channelStripList).read(listCount).value_or(0);
    edits.replace(requireBlock(image, ContentType::markerList), markerListBlock(markers, trackCount));
}

}  // namespace quorvel::ptx::write
