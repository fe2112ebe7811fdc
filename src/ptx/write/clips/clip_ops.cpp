#include "ptx/write/clips/clip_ops.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <unordered_map>

#include "model/channel_format.hpp"
#include "ptx/write/tracks/track_plan.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::write {
namespace {

/// Only the files up to this index have their whole-file regions placed.
constexpr int64_t lastDirectlyPlacedFile = UINT8_MAX;

/// The clips of a quad track are numbered, although the channels of a quad file have letters.
std::vector<std::string> clipSuffixes(int64_t channels) {
    if (channels == 4) return {".1", ".2", ".3", ".4"};
    return splitMonoSuffixes(channels);
}

/// A name that several clips share, with the number of one of them.
std::string numbered(std::string_view name, int64_t number) {
    std::array<char, 24> digits{};
    const std::string_view written(digits.data(), std::to_chars(digits.begin(), digits.end(), number).ptr);
    std::string result;
    result.reserve(name.size() + 2 + written.size());
    result.append(name).push_back('-');
    if (number < 10) result.push_back('0');
    result.append(written);
    return result;
}

/// Names the clips of one playlist, in order: a name that several share is numbered. The names are counted in a table
/// of open addressing: a playlist may hold thousands of clips, nearly all with names of their own.
class ClipNamer {
public:
    explicit ClipNamer(const std::vector<PTXClipSpec>& clips) : slots_(std::bit_ceil(2 * clips.size() + 1)) {
        usesOfClip_.reserve(clips.size());
        for (const PTXClipSpec& clip : clips) {
            Uses* uses = clip.name ? &usesOf(*clip.name) : nullptr;
            if (uses) ++uses->total;
            usesOfClip_.push_back(uses);
        }
    }

    /// The name of the next clip of the list that the namer was made for.
    std::string nextName(const PTXClipSpec& clip) {
        Uses* uses = usesOfClip_[next_++];
        if (!uses) return withoutMediaExtension(clip.sourceFile) + "-01";
        return uses->total == 1 ? *clip.name : numbered(*clip.name, ++uses->named);
    }

private:
    struct Uses {
        std::string_view name;
        int64_t total = 0;  ///< 0 for a free slot.
        int64_t named = 0;
    };

    /// Those of a name, in the first slot from where its hash points that has it or is free.
    Uses& usesOf(std::string_view name) {
        const size_t mask = slots_.size() - 1;
        const size_t hash = std::hash<std::string_view>{}(name);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Uses& slot = slots_[at];
            if (slot.total == 0) slot.name = name;
            if (slot.name == name) return slot;
        }
    }

    std::vector<Uses> slots_;        ///< More than there are names, so that some are always free.
    std::vector<Uses*> usesOfClip_;  ///< Those of each clip's name.
    size_t next_ = 0;
};

/// The files of the other sides of a pair whose one side a clip plays, when it takes their channels.
std::vector<const PooledAudio*> sidesOf(const PTXClipSpec& clip, const PooledAudio* source,
                                        const std::vector<std::string>& suffixes, const AudioPool& pool) {
    if (!source || source->wholeFileRegions.size() != 1 || clip.chanSourceStart != 0 || clip.chanSourceCount < 2 ||
        suffixes.size() < 2 || !clip.chanSourceOfLane.empty()) {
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
    PlannedPlaylist playlist{name, clipSuffixes(channelCount(track.format)), reaperChannelOrder(track.format),
                             &clips != &track.clips};
    playlist.clips.reserve(clips.size());
    ClipNamer namer(clips);
    std::vector<std::string> pastLastChannel;
    for (const PTXClipSpec& clip : clips) {
        ClipExtent extent = clipExtent(clip, name);
        // Only a track's own playlist takes the track's timebase.
        if (playlist.isAlternate) extent.tickPosition.reset();
        const PooledAudio* source = pool.find(clip.sourceFile);
        playlist.clips.push_back(
            {clip, source, namer.nextName(clip), extent, sidesOf(clip, source, playlist.channelSuffixes, pool)});
        const PlannedClip& planned = playlist.clips.back();
        if (source && planned.sides.empty() && clip.chanSourceStart >= std::ssize(source->wholeFileRegions)) {
            pastLastChannel.push_back(planned.name);
        }
    }
    if (!pastLastChannel.empty()) {
        const bool one = pastLastChannel.size() == 1;
        logWarning("track '{}': {} {} a channel that {} file does not have, and {} its last channel instead: '{}'",
                   name, counted(pastLastChannel.size(), "clip"), one ? "names" : "name", one ? "its" : "their",
                   one ? "plays" : "play", joined(pastLastChannel, "', '"));
    }
    return playlist;
}

/// A source with too few channels repeats its last one; on an alternate playlist, unless it selects any, its first.
int64_t sourceChannel(const PlannedClip& clip, int64_t trackChannel, const PlannedPlaylist& playlist) {
    const int64_t last = clip.source ? std::ssize(clip.source->wholeFileRegions) - 1 : 0;
    if (const int64_t* channel = elementAt(clip.spec.chanSourceOfLane, trackChannel)) {
        return std::clamp<int64_t>(*channel, 0, last);
    }
    if (playsInREAPEROrder(clip, playlist) && trackChannel < std::ssize(playlist.reaperOrder)) {
        return playlist.reaperOrder[static_cast<size_t>(trackChannel)];
    }
    const int64_t first = clip.spec.chanSourceStart;
    const int64_t count = clip.spec.chanSourceCount;
    if (playlist.isAlternate && first == 0 && count == 0 && trackChannel > last) return 0;
    return std::clamp<int64_t>(count == 1 ? first : saturatingAdd(first, trackChannel), 0, last);
}

/// What tells the clip ops of a channel apart.
struct OpKey {
    std::string_view sourceFile;
    const PooledAudio* source;
    int64_t channel;

    bool operator==(const OpKey&) const = default;
};

/// Clips of one source nearly always name it alike, so the name is left for the comparison.
struct OpKeyHash {
    size_t operator()(const OpKey& key) const {
        return std::hash<const PooledAudio*>{}(key.source) ^ std::hash<int64_t>{}(key.channel) << 1;
    }
};

}  // namespace

bool playsInREAPEROrder(const PlannedClip& clip, const PlannedPlaylist& playlist) {
    const PTXClipSpec& spec = clip.spec;
    return spec.chanSourceStart == 0 && spec.chanSourceCount == 0 && spec.chanSourceOfLane.empty() && clip.source &&
           std::ssize(clip.source->wholeFileRegions) == std::ssize(playlist.reaperOrder);
}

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
    if (!clip.chanSourceOfLane.empty()) {
        const int64_t* channel = elementAt(clip.chanSourceOfLane, trackChannel);
        return channel && *channel >= 0;
    }
    return clip.chanSourceCount <= 1 || trackChannel < clip.chanSourceCount;
}

std::vector<ClipOp> collectClipOps(const PlannedPlaylist& playlist, int64_t trackChannel) {
    std::vector<ClipOp> ops;
    std::unordered_map<OpKey, size_t, OpKeyHash> opOfSource;
    opOfSource.reserve(playlist.clips.size());
    for (const PlannedClip& clip : playlist.clips) {
        if (!reachesChannel(clip.spec, trackChannel)) continue;
        const bool hasSide = trackChannel < std::ssize(clip.sides);
        const PooledAudio* source = hasSide ? clip.sides[trackChannel] : clip.source;
        const int64_t channel = hasSide ? 0 : sourceChannel(clip, trackChannel, playlist);
        const auto [op, isNew] = opOfSource.try_emplace({clip.spec.sourceFile, source, channel}, ops.size());
        if (isNew) ops.push_back({source, channel});
        ops[op->second].clips.push_back(&clip);
    }
    return ops;
}

}  // namespace quorvel::ptx::write
