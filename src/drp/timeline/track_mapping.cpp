#include "drp/timeline/track_mapping.hpp"

#include <algorithm>
#include <span>

#include "model/channel_format.hpp"
#include "model/value_ranges.hpp"
#include "platform/memory.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel::drp {
namespace {

using Kind = DrpClipChannelSource::Kind;

/// A stereo track holds two channels of one file as one clip for each; the writer joins neighbours into a pair.
bool isStereoPair(const DrpClip& clip) {
    const auto& sources = clip.channelSources;
    return sources.size() == 2 && hasUniformChannelSources(sources) && sources[0].kind != Kind::unresolvedChannel &&
           sources[1].srcChannelIdx != sources[0].srcChannelIdx;
}

/// How many channels of its file a clip plays, each counted once.
size_t distinctChannels(const std::vector<DrpClipChannelSource>& sources) {
    std::vector<int64_t> channels =
        mapped(sources, [](const DrpClipChannelSource& source) { return source.srcChannelIdx; });
    std::ranges::sort(channels);
    return static_cast<size_t>(std::distance(channels.begin(), std::unique(channels.begin(), channels.end())));
}

class TrackMapper {
public:
    TrackMapper(DrpProject& project, const TimeBase& time, MediaFiles& media)
        : project_(project), time_(time), media_(media) {}

    MappedTimeline map() && {
        // Every track's room is taken before any is filled, so that the rooms lie side by side and are paged in large.
        for (const DrpTrack& track : project_.tracks) {
            if (track.trackType == DrpTrack::TrackType::video) continue;
            channels_ = channelCount(channelFormat(track));
            size_t records = 0;
            for (const DrpClip& clip : track.clips) records += laneCount(clip);
            result_.records.builtClips.emplace_back(PTTrackClips{.track = track.name}).clips.reserve(records);
        }
        built_ = result_.records.builtClips.data();
        // The clips were read on other threads, whose heaps keep what is freed there for blocks to come that never
        // come; each track's clips are given back to the system once built, so that the clips and the tracks built of
        // them are not all held at once. What little they point to is given back after all are built.
        for (DrpTrack& track : project_.tracks) {
            mapTrack(track);
            track.clips.clear();
            releasePagesOf(track.clips.data(), track.clips.capacity() * sizeof(DrpClip));
            std::vector<DrpClip>().swap(track.clips);
        }
        for (const DrpTrack& track : project_.tracks) {
            for (const DrpCrossfade& crossfade : track.crossfades) addCrossfade(track, crossfade);
        }
        return std::move(result_);
    }

private:
    void mapTrack(const DrpTrack& track) {
        const bool isVideo = track.trackType == DrpTrack::TrackType::video;
        channels_ = isVideo ? 0 : channelCount(channelFormat(track));
        result_.records.tracks.emplace_back(track.name, isVideo
                                                            ? PTTrackInfo{ptTrackType::video}
                                                            : PTTrackInfo{ptTrackType::audio, channelFormat(track)});
        for (const DrpClip& clip : track.clips) {
            if (const auto why = whyUnplaceable(clip, time_)) {
                warn(track, clip, "clip", *why);
            } else if (isVideo) {
                addVideoClip(track, clip);
            } else {
                addAudioClip(track, clip);
            }
        }
        if (!isVideo) ++built_;
    }

    void addVideoClip(const DrpTrack& track, const DrpClip& clip) {
        const PTClip place = placedClip(clip, time_);
        result_.videoClips.push_back({.trackName = track.name,
                                      .sourceFile = media_.nameOf(clip.mediaFilePath),
                                      .timelineStartFrames = saturatingTruncate(clip.start),
                                      .timelineStartSamples = place.start,
                                      .sourceInFrames = saturatingTruncate(clip.sourceIn * clip.speed),
                                      .sourceInSamples = *place.source_in,
                                      .durationFrames = saturatingTruncate(clip.duration),
                                      .durationSamples = *place.duration});
    }

    void addAudioClip(const DrpTrack& track, const DrpClip& clip) {
        PTClip record = placedClip(clip, time_);
        if (liesBeforeTimeline(record)) {
            warn(track, clip, "clip", "lies wholly before the timeline's start — clip skipped");
            return;
        }
        const int64_t cut = cutAtTimelineStart(record, clip.speed);
        if (cut > 0) {
            warn(track, clip, "clip",
                 fmt::format("starts {:.6g} s before the timeline's start — the part before it is not heard",
                             time_.toSeconds(cut)));
        }
        record.track = track.name;
        record.muted = clip.flagBit1;
        if (clip.color) record.clip_color = displayColor(*clip.color);
        setSource(record, clip);
        setGain(track, record, clip);
        const size_t lanes = laneCount(clip);
        warnOfLosses(track, clip, record, lanes);
        addFades(record, clip, cut);

        ++result_.clipCount;
        if (lanes > 1) {
            // Resolve lays a track's channels out as REAPER and a WAV file do (L R C LFE Ls Rs), the session as Pro
            // Tools does (L C R Ls Rs LFE): each channel of the session plays its own speaker's source.
            const std::span<const int64_t> speakers = reaperChannelOrder(lanes == 6 ? "5.1" : "stereo");
            const auto sourceOf = [&](size_t lane) {
                return clip.channelSources[static_cast<size_t>(speakers[lane])].srcChannelIdx + 1;
            };
            for (size_t lane = 0; lane + 1 < lanes; ++lane) {
                PTClip channel(record);
                channel.channel_index = static_cast<int64_t>(lane);
                channel.source_file_channel = sourceOf(lane);
                fillZelNestedClip(built_->clips.emplace_back(), std::move(channel));
            }
            record.channel_index = static_cast<int64_t>(lanes - 1);
            record.source_file_channel = sourceOf(lanes - 1);
        }
        fillZelNestedClip(built_->clips.emplace_back(), std::move(record));
    }

    /// How many clips a clip is laid out in on its track, one for each channel of the track: a stereo pair of one
    /// file, or all of a file as wide as a 5.1 track. Any other clip is one, carried from its first channel.
    size_t laneCount(const DrpClip& clip) const {
        if (channels_ == 2 && isStereoPair(clip)) return 2;
        const auto& sources = clip.channelSources;
        const bool isWholeSurround = channels_ == 6 && sources.size() == 6 && hasUniformChannelSources(sources) &&
                                     sources.front().kind != Kind::unresolvedChannel && playsWholeFile(clip);
        return isWholeSurround ? 6 : 1;
    }

    void setSource(PTClip& record, const DrpClip& clip) {
        const DrpClipChannelSource source =
            clip.channelSources.empty() ? DrpClipChannelSource{} : clip.channelSources.front();
        const std::optional<std::string> poolPath = media_.pathOf(source);
        const std::string& path = poolPath ? *poolPath : clip.mediaFilePath;
        record.source_file = media_.nameOf(path);
        if (source.kind != Kind::unresolvedChannel) record.source_file_channel = source.srcChannelIdx + 1;
        // Camera sound goes by the name of its video.
        record.region = lastPathComponent(source.kind == Kind::videoChannel ? clip.mediaFilePath : path);
        if (record.region->empty()) record.region = clip.name;
    }

    /// Retiming moves the clip's start in the source. The keyframes move with it, to stay where they are heard. A
    /// gain beyond what any session holds comes from a damaged project, and is brought inside and named.
    void setGain(const DrpTrack& track, PTClip& record, const DrpClip& clip) {
        std::optional<double> outside;
        const auto held = [&](double dB) {
            if (valueRanges::gain.holds(dB)) return dB;
            if (!outside) outside = dB;
            return valueRanges::gain.nearest(dB);
        };
        const auto gain = clip.gainKeyframes.size() == 1 ? clip.gainKeyframes.front().gainDb : clip.gainDb;
        if (gain) record.clip_gain_db = held(*gain);
        if (!clip.gainKeyframes.empty()) {
            const double shift = clip.sourceIn * (clip.speed - 1);
            record.clip_gain_breakpoints = mapped(clip.gainKeyframes, [&](const DrpGainKeyframe& keyframe) {
                return ClipGainBreakpoint{time_.toSamples(keyframe.position + shift), held(keyframe.gainDb)};
            });
        }
        if (outside) {
            warn(track, clip, "clip",
                 fmt::format("has a gain of {} dB, which no session can hold — it is taken as {} dB", *outside,
                             valueRanges::gain.nearest(*outside)));
        }
    }

    void warnOfLosses(const DrpTrack& track, const DrpClip& clip, const PTClip& record, size_t lanes) {
        const auto& sources = clip.channelSources;
        if (!hasUniformChannelSources(sources)) {
            warn(track, clip, "mixed clip", "emitted from first channel source only — per-channel split deferred");
        } else if (lanes == 1 && !sources.empty() && sources.front().kind != Kind::unresolvedChannel &&
                   distinctChannels(sources) > 1) {
            warn(track, clip, "clip",
                 fmt::format("plays {} chosen channels of its file — only channel {} is carried", sources.size(),
                             sources.front().srcChannelIdx + 1));
        }
        if (const auto channel = channelBeyondFile(clip, lanes)) {
            warn(track, clip, "clip",
                 fmt::format("plays channel {} of its file, which has {} — that channel will be silent", channel->first,
                             channel->second));
        }
        if (!clip.unsteadyPlay.empty()) {
            warn(track, clip, "retimed clip",
                 fmt::format("{}{} — it is carried playing forwards at normal speed",
                             clip.speed != 1 ? fmt::format("runs at {:.4g}% speed and ", 100 * clip.speed) : "",
                             clip.unsteadyPlay));
        } else if (clip.speed != 1) {
            warn(track, clip, "retimed clip",
                 fmt::format("runs at {:.4g}% speed — the speed is not carried", 100 * clip.speed));
        }
        if (record.source_file->empty()) warn(track, clip, "clip", "has no media file — it will be silent");
    }

    /// The first channel, from 1, that the clip's records take from a file that the media pool gives fewer channels,
    /// and that count.
    std::optional<std::pair<int64_t, int64_t>> channelBeyondFile(const DrpClip& clip, size_t lanes) const {
        const auto& sources = clip.channelSources;
        if (sources.empty() || sources.front().kind == Kind::unresolvedChannel) return std::nullopt;
        const std::optional<int64_t> count = media_.sourceChannelCount(sources.front(), clip.mediaRef);
        if (!count || *count <= 0) return std::nullopt;
        for (size_t i = 0; i < lanes; ++i) {
            if (sources[i].srcChannelIdx >= *count) return std::pair(sources[i].srcChannelIdx + 1, *count);
        }
        return std::nullopt;
    }

    /// Whether a clip plays every channel of its file, in order, so that no choice of channels is needed.
    bool playsWholeFile(const DrpClip& clip) const {
        const auto& sources = clip.channelSources;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].srcChannelIdx != static_cast<int64_t>(i)) return false;
        }
        return media_.sourceChannelCount(sources.front(), clip.mediaRef) == std::ssize(sources);
    }

    /// A fade-in that began before the timeline's start keeps what is left of it, which ends where it did.
    void addFades(const PTClip& record, const DrpClip& clip, int64_t cutIn) {
        const auto add = [&](const DrpFade& fade, const char* direction, int64_t start, int64_t end, int64_t duration) {
            result_.records.fades.push_back({.track = record.track,
                                             .region = clip.name,
                                             .start = start,
                                             .end = end,
                                             .duration = duration,
                                             .direction = direction,
                                             .shape = static_cast<double>(fade.shape)});
        };
        if (clip.fadeIn) {
            const int64_t duration = saturatingSubtract(time_.toSamples(clip.fadeIn->length), cutIn);
            if (cutIn == 0 || duration > 0)
                add(*clip.fadeIn, fadeDirection::in, record.start, saturatingAdd(record.start, duration), duration);
        }
        // A fade-out is placed by the end of its clip.
        if (clip.fadeOut)
            add(*clip.fadeOut, fadeDirection::out, *record.end, *record.end, time_.toSamples(clip.fadeOut->length));
    }

    void addCrossfade(const DrpTrack& track, const DrpCrossfade& crossfade) {
        if (!time_.canConvert(crossfade.start) || !time_.canConvert(crossfade.duration)) {
            project_.warn(fmt::format("crossfade on track '{}' has no valid position — crossfade skipped", track.name));
            return;
        }
        const int64_t start = time_.toTimelineSamples(crossfade.start);
        const int64_t duration = time_.toSamples(crossfade.duration);
        result_.records.fades.push_back({.track = track.name,
                                         .start = start,
                                         .end = saturatingAdd(start, duration),
                                         .duration = duration,
                                         .direction = fadeDirection::crossfade});
    }

    void warn(const DrpTrack& track, const DrpClip& clip, std::string_view subject, std::string_view loss) {
        project_.warn(fmt::format("{} '{}' on track '{}' {}", subject, clip.name, track.name, loss));
    }

    DrpProject& project_;
    const TimeBase& time_;
    MediaFiles& media_;
    MappedTimeline result_;
    PTTrackClips* built_ = nullptr;  ///< The clips of the audio track being mapped, built where they stay.
    int64_t channels_ = 0;           ///< The channels of the audio track being mapped; none for video.
};

}  // namespace

MappedTimeline mapTracks(DrpProject& project, const TimeBase& time, MediaFiles& media) {
    return TrackMapper(project, time, media).map();
}

std::string channelFormat(const DrpTrack& track) {
    if (track.channelCount > 0) return track.channelCount == 1 ? "mono" : track.channelCount == 6 ? "5.1" : "stereo";
    return track.subType == 0 ? "stereo" : track.subType == 4 ? "5.1" : "mono";
}

PTClip placedClip(const DrpClip& clip, const TimeBase& time) {
    const int64_t start = time.toTimelineSamples(clip.start);
    const int64_t duration = time.toSamples(clip.duration);
    return {.start = start,
            .duration = duration,
            .end = saturatingAdd(start, duration),
            .source_in = time.toSamples(clip.sourceIn * clip.speed)};
}

bool liesBeforeTimeline(const PTClip& place) { return place.start < 0 && *place.end <= 0; }

int64_t cutAtTimelineStart(PTClip& place, double speed) {
    if (place.start >= 0) return 0;
    const int64_t cut = std::min(saturatingSubtract(0, place.start), *place.duration);
    place.start = saturatingAdd(place.start, cut);
    place.duration = *place.duration - cut;
    place.end = saturatingAdd(place.start, *place.duration);
    place.source_in = saturatingAdd(*place.source_in, saturatingRound(static_cast<double>(cut) * speed));
    return cut;
}

std::optional<std::string_view> whyUnplaceable(const DrpClip& clip, const TimeBase& time) {
    if (!time.canConvert(clip.start) || !time.canConvert(clip.duration) || clip.duration < 0 ||
        !time.canConvert(clip.sourceIn * clip.speed)) {
        return "has no valid position — clip skipped";
    }
    // Resolve holds no clip of no length: a length that is not there, or 0, comes from a damaged project.
    if (clip.duration == 0) return "has no length — clip skipped";
    return std::nullopt;
}

bool canPlace(const DrpClip& clip, const TimeBase& time) { return !whyUnplaceable(clip, time); }

}  // namespace quorvel::drp
