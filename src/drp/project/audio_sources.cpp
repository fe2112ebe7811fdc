/*
 * Settles which file the sound of a clip comes from, going by its channel sources and the media
 * pool. One pass rewrites the file, rate and channel count of clips that play audio linked to a
 * video; the other gathers the videos whose own sound is played, one entry per video. Both leave
 * their results in the project, and the second reads clip paths that the first may have changed.
 */
#include "drp/project/audio_sources.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <unordered_map>

#include "support/collections.hpp"

namespace quorvel::drp {

using Kind = DrpClipChannelSource::Kind;

void resolveAudioSources(const MediaPoolIndex& pool, DrpProject& project) {
    for (DrpTrack& track : project.tracks) {
        for (DrpClip& clip : track.clips) {
            if (!hasUniformChannelSources(clip.channelSources)) {
                ++project.mixedSourceClipCount;
            } else if (!clip.channelSources.empty() && clip.channelSources.front().kind == Kind::customAudioChannel) {
                const std::string& videoId = clip.channelSources.front().videoMpDbId;
                const DrpMpAudioItem* audio = pool.linkedAudio(videoId);
                // Without linked audio the clip keeps its file and is not counted as relinked.
                if (!audio) continue;
                // The sound is played from the picture's place in it, and what the video holds beside that is not.
                if (const auto offset = pool.videoItem(videoId)->sampleOffset; offset.value_or(0) != 0) {
                    project.warn(
                        fmt::format("clip '{}' on track '{}' plays the sound linked to its video, whose item "
                                    "holds a sample offset of {} for it, which is not applied — the clip may "
                                    "play out of sync",
                                    clip.name, track.name, *offset));
                }
                // Path, rate and channel count change together, so that they describe the same
                // file.
                clip.mediaFilePath = audio->mediaFilePath;
                clip.sampleRate = audio->sampleRate;
                clip.channelCount = audio->channelCount;
                ++project.customAudioRelinkCount;
            }
        }
    }
}

void buildCameraExtractions(const MediaPoolIndex& pool, DrpProject& project) {
    // Maps a video's id to its index in `cameraExtractions`. An index stays valid when the vector
    // grows, where a pointer would not. With two entries listed, a new video gets index 2, the
    // place `push_back` then fills.
    std::unordered_map<std::string, size_t> listed;
    for (const DrpTrack& track : project.tracks) {
        for (const DrpClip& clip : track.clips) {
            const auto source = std::ranges::find(clip.channelSources, Kind::videoChannel, &DrpClipChannelSource::kind);
            if (source == clip.channelSources.end()) continue;
            const DrpMpVideoItem& video = *pool.videoItem(source->videoMpDbId);
            if (video.channelCount.value_or(0) <= 0) {
                project.warn(fmt::format("camera extract: video '{}' has no TracksBA NumChannels — clip '{}' skipped",
                                         video.name, clip.name));
            }
            const auto [entry, isNew] = listed.try_emplace(video.dbId, project.cameraExtractions.size());
            if (isNew) {
                project.cameraExtractions.push_back(
                    {video.dbId, video.mediaFilePath, video.name, video.channelCount.value_or(0)});
            }
            // Taken only after the `push_back`, which may move the entries.
            DrpCameraExtraction& extraction = project.cameraExtractions[entry->second];
            // Empty paths, the video's own path and paths already noted add nothing.
            if (!clip.mediaFilePath.empty() && clip.mediaFilePath != extraction.videoFilePath &&
                !isOneOf(clip.mediaFilePath, extraction.clipFilePaths)) {
                extraction.clipFilePaths.push_back(clip.mediaFilePath);
            }
        }
    }
}

}  // namespace quorvel::drp
