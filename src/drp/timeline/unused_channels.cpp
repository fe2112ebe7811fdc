/*
 * Finds where the audio tracks play sound from a video, and puts the channels left unplayed there
 * on muted tracks. `findChannelPlacements` reads the project's clips and copies what it needs into
 * placements, so the second pass does not depend on those clips. `expandUnusedChannels` then
 * appends to the records of the mapped timeline, whose track names must already be there.
 */
#include "drp/timeline/unused_channels.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "support/paths.hpp"

namespace quorvel::drp {
namespace {

/// REAPER's limit for a track. It keeps a damaged channel count from making tracks without end.
constexpr int64_t maxChannels = 128;

std::string cameraName(const DrpMpVideoItem& video) {
    if (!video.mediaFilePath.empty()) return lastPathComponent(video.mediaFilePath);
    return video.name.empty() ? "Camera" : video.name;
}

}  // namespace

std::vector<ChannelPlacement> findChannelPlacements(const DrpProject& project, const TimeBase& time) {
    std::vector<ChannelPlacement> placements;
    // Clips with the same video, rounded start and rounded duration share one placement. The value
    // is an index because growing the vector would invalidate pointers into it.
    std::map<std::tuple<std::string_view, int64_t, int64_t>, size_t> indexByKey;
    for (const DrpTrack& track : project.tracks) {
        if (track.trackType != DrpTrack::TrackType::audio) continue;
        for (const DrpClip& clip : track.clips) {
            for (const DrpClipChannelSource& source : clip.channelSources) {
                if (source.videoMpDbId.empty() || !canPlace(clip, time)) continue;
                PTClip place = placedClip(clip, time);
                if (liesBeforeTimeline(place)) continue;
                const auto [entry, isNew] = indexByKey.try_emplace(
                    {source.videoMpDbId, saturatingRound(clip.start), saturatingRound(clip.duration)},
                    placements.size());
                if (isNew) {
                    // The key above holds the clip's uncut start, so this cut does not affect
                    // which clips are matched.
                    cutAtTimelineStart(place, clip.speed);
                    placements.push_back({std::move(place), source, clip.mediaRef, {}});
                }
                // Source indexes count from 0 and these channels from 1: indexes 0 and 1 become 1
                // and 2, so a source of 4 channels later gains clips for 3 and 4.
                placements[entry->second].usedChannels.insert(source.srcChannelIdx + 1);
            }
        }
    }
    return placements;
}

void expandUnusedChannels(const std::vector<ChannelPlacement>& placements, MediaFiles& media,
                          MappedTimeline& timeline) {
    UniqueNames trackNames;
    for (const auto& [name, info] : timeline.records.tracks) trackNames.reserve(name);

    for (const auto& [place, source, mediaRef, usedChannels] : placements) {
        const auto path = media.pathOf(source);
        if (!path) continue;
        // An unknown channel count becomes 0, which adds nothing.
        const int64_t channels = std::min(media.sourceChannelCount(source, mediaRef).value_or(0), maxChannels);
        for (int64_t channel = 1; channel <= channels; ++channel) {
            if (usedChannels.contains(channel)) continue;
            PTClip& record = timeline.records.clips.emplace_back(place);
            record.track =
                fmt::format("{} ch{} (unused)", cameraName(*media.pool().videoItem(source.videoMpDbId)), channel);
            record.region = lastPathComponent(*path);
            record.source_file = media.nameOf(*path);
            record.source_file_channel = channel;
            record.muted = true;
            ++timeline.clipCount;
            // A later placement with the same camera name and channel puts its clip on the track
            // added before.
            if (trackNames.reserve(record.track))
                timeline.records.tracks.emplace_back(record.track, PTTrackInfo{ptTrackType::audio, "mono"});
        }
    }
}

}  // namespace quorvel::drp
