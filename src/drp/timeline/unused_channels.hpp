#pragma once

#include "drp/timeline/track_mapping.hpp"

namespace quorvel::drp {

/// Wherever the timeline plays only some channels of a video's sound, adds each other channel as a muted clip on a
/// mono track of its own.
void expandUnusedChannels(const DrpProject& project, const TimeBase& time, MediaFiles& media, MappedTimeline& timeline);

}  // namespace quorvel::drp
