#pragma once

#include <optional>
#include <string_view>

#include "drp/timeline/media_files.hpp"
#include "drp/timeline/time_base.hpp"
#include "model/track_builder.hpp"

namespace quorvel::drp {

/// A project's timeline in the records that hub tracks are built from.
struct MappedTimeline {
    PTTrackRecords records;
    std::vector<ZelVideoClip> videoClips;
    size_t clipCount = 0;  ///< A stereo clip counts once, though it has a record for each channel.
};

/// Maps tracks, clips, fades and crossfades, and warns of what is not carried. An audio track's clips are built as its
/// hub track holds them (in `builtClips`) and released once they are mapped, so that no clip is held twice over.
MappedTimeline mapTracks(DrpProject& project, const TimeBase& time, MediaFiles& media);

/// The channel format of an audio track.
std::string channelFormat(const DrpTrack& track);

/// The record of a clip's place on the timeline and in its source, with nothing else set.
PTClip placedClip(const DrpClip& clip, const TimeBase& time);

/// Why the clip has no such place, or nothing when it has one.
std::optional<std::string_view> whyUnplaceable(const DrpClip& clip, const TimeBase& time);

/// Whether the clip has such a place.
bool canPlace(const DrpClip& clip, const TimeBase& time);

/// Whether a place ends before the timeline starts, where Resolve plays nothing.
bool liesBeforeTimeline(const PTClip& place);

/// Cuts off what of a place lies before the timeline's start: it then starts there, as far on in its source as the
/// clip's speed takes it. Gives the samples cut off.
int64_t cutAtTimelineStart(PTClip& place, double speed);

}  // namespace quorvel::drp
