#pragma once

#include <set>

#include "drp/timeline/track_mapping.hpp"

namespace quorvel::drp {

/// One use of a video's sound on the timeline, which clips on several tracks may share.
struct ChannelPlacement {
    PTClip place;  ///< As `placedClip` gives it for the first of those clips.
    DrpClipChannelSource source;
    std::string mediaRef;
    std::set<int64_t> usedChannels;
};

/// Each use of a video's sound by the clips of the audio tracks, found before the clips are mapped and released.
std::vector<ChannelPlacement> findChannelPlacements(const DrpProject& project, const TimeBase& time);

/// Wherever the timeline plays only some channels of a video's sound, adds each other channel as a muted clip on a
/// mono track of its own.
void expandUnusedChannels(const std::vector<ChannelPlacement>& placements, MediaFiles& media, MappedTimeline& timeline);

}  // namespace quorvel::drp
