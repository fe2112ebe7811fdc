#include "ptx/write/clips/clip_ops.hpp"

#include <algorithm>
#include <map>

#include "model/channel_format.hpp"
#include "ptx/write/tracks/track_plan.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptx {
namespace {

/// Only the files up to this index have their whole-file regions placed.
constexpr int64_t lastDirectlyPlacedFile = UINT8_MAX;

/// The clips of a quad track are numbered, although the channels of a quad file have letters.
std::vector<std::string> clipSuffixes(int64_t channels) {
    if (channels == 4) return {".1", ".2", ".3", ".4"};
    return splitMonoSuffixes(channels);
}

/// Names the clips of one playlist: a name that several share is numbered.
class ClipNamer {
public:
    explicit ClipNamer(const std::vector<PTXClipSpec>& clips) {
        for (const PTXClipSpec& clip : clips) {
            if (clip.name) ++uses_[*clip.name].total;
        }
    }

    std::string nextName(const PTXClipSpec& clip) {
        if (!clip.name) return withoutMediaExtension(clip.sourceFile) + "-01";
        Uses& uses = uses_[*clip.name];
        return uses.total == 1 ? *clip.name : fmt::format("{}-{:02}", *clip.name, ++uses.named);
    }

private:
    struct Uses {
        int64_t total = 0;
        int64_t named = 0;
    };
    std::unordered_map<std::string_view, Uses> uses_;
};

/// The files of the other sides of a pair whose one side a clip plays, when it takes their channels.
std::vector<const PooledAudio*> sidesOf(const PTXClipSpec& clip, const PooledAudio* source,
                                        const std::vector<std::string>& suffixes, const AudioPool& pool) {
    if (!source || source->wholeFileRegions.size() != 1 || clip.chanSourceStart != 0 || clip.chanSourceCount < 2 ||
        suffixes.size() < 2) {
        return {};
    }
    const std::string name = withoutMediaExtension(clip.sourceFile);
    const std::string extension = clip.sourceFile.substr(name.size());
    if (!name.ends_with(suffixes.front())) return {};
    const std::string recording = name.substr(0, name.size() - suffixes.front().size());
    std::vector<const PooledAudio*> sides;
    const size_t taken = std::min<size_t>(suffixes.size(), clip.chanSourceCount);
    for (size_t channel = 0; channel < taken; ++channel) {
        const std::string channelName = recording + suffixes[channel];
        const PooledAudio* side = pool.find(channelName + extension);
        sides.push_back(side ? side : pool.find(channelName));
    }
    if (std::ranges::count(sides, nullptr) > 0) return {};
    return sides;
}

PlannedPlaylist planPlaylist(const PTXTrackSpec& track, std::string_view name, const std::vector<PTXClipSpec>& clips,
                             const AudioPool& pool) {
    PlannedPlaylist playlist{name, clipSuffixes(channelCount(track.format)), &clips != &track.clips};
    playlist.clips.reserve(clips.size());
    ClipNamer namer(clips);
    for (const PTXClipSpec& clip : clips) {
        ClipExtent extent = clipExtent(clip, name);
        // Only a track's own playlist takes the track's timebase.
        if (playlist.isAlternate) extent.tickPosition.reset();
        const PooledAudio* source = pool.find(clip.sourceFile);
        playlist.clips.push_back(
            {clip, source, namer.nextName(clip), extent, sidesOf(clip, source, playlist.channelSuffixes, pool)});
    }
    return playlist;
}

/// A source with too few channels repeats its last one; on an alternate playlist, unless it selects any, its first.
int64_t sourceChannel(const PlannedClip& clip, int64_t trackChannel, bool isAlternate) {
    const int64_t last = clip.source ? std::ssize(clip.source->wholeFileRegions) - 1 : 0;
    const int64_t first = clip.spec.chanSourceStart;
    const int64_t count = clip.spec.chanSourceCount;
    if (isAlternate && first == 0 && count == 0 && trackChannel > last) return 0;
    return std::clamp<int64_t>(count == 1 ? first : saturatingAdd(first, trackChannel), 0, last);
}

}  // namespace

bool PlannedClip::isWholeFile() const {
    const bool saysMore =
        spec.gain || spec.chanSourceCount > 0 || (spec.name && *spec.name != withoutMediaExtension(spec.sourceFile));
    return extent.sourceIn == 0 && extent.length == source->frameCount && !saysMore &&
           source->fileIndex <= lastDirectlyPlacedFile;
}

std::vector<PlannedPlaylist> planAudioPlaylists(const PTXSessionSpec& spec, const AudioPool& pool) {
    std::vector<PlannedPlaylist> playlists;
    for (const PTXTrackSpec& track : spec.tracks) {
        const auto plan = [&](std::string_view name, const std::vector<PTXClipSpec>& clips) {
            if (clips.empty() || track.type == ZelTrackKind::video) return;
            if (isPlainAudio(track.type)) {
                playlists.push_back(planPlaylist(track, name, clips, pool));
            } else {
                logWarning("{} audio clip{} on '{}' left out: {} tracks hold none", clips.size(),
                           pluralSuffix(clips.size()), name, track.type.rawText());
            }
        };
        plan(track.name, track.clips);
        for (const PTXPlaylistSpec& playlist : track.playlists) plan(playlist.name, playlist.clips);
    }
    return playlists;
}

bool reachesChannel(const PTXClipSpec& clip, int64_t trackChannel) {
    return clip.chanSourceCount <= 1 || trackChannel < clip.chanSourceCount;
}

std::vector<ClipOp> collectClipOps(const PlannedPlaylist& playlist, int64_t trackChannel) {
    std::vector<ClipOp> ops;
    std::map<std::tuple<std::string_view, const PooledAudio*, int64_t>, size_t> opOfSource;
    for (const PlannedClip& clip : playlist.clips) {
        if (!reachesChannel(clip.spec, trackChannel)) continue;
        const bool hasSide = trackChannel < std::ssize(clip.sides);
        const PooledAudio* source = hasSide ? clip.sides[trackChannel] : clip.source;
        const int64_t channel = hasSide ? 0 : sourceChannel(clip, trackChannel, playlist.isAlternate);
        const auto [op, isNew] = opOfSource.try_emplace({clip.spec.sourceFile, source, channel}, ops.size());
        if (isNew) ops.push_back({source, channel});
        ops[op->second].clips.push_back(&clip);
    }
    return ops;
}

}  // namespace quorvel::ptx
