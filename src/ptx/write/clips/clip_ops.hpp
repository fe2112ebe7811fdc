#pragma once

#include "ptx/write/clips/placement.hpp"
#include "ptx/write/pool/audio_pool.hpp"

namespace quorvel::ptx::write {

/// A clip of an audio playlist, with its source found.
struct PlannedClip {
    const PTXClipSpec& spec;
    const PooledAudio* source;  ///< Null when the pool does not have it.
    std::string name;           ///< Without a channel suffix.
    ClipExtent extent;
    /// For a clip of one side of a split-mono pair that takes more channels than its file has: the file of each
    /// channel of the track, found by name. Null where there is none.
    std::vector<const PooledAudio*> sides;

    /// Whether the region of the whole file says all there is to say, so that the clip needs none of its own.
    bool isWholeFile() const;
};

/// The clips of one audio playlist. They refer to the spec and the pool, which must outlive them.
struct PlannedPlaylist {
    std::string_view name;
    std::vector<std::string> channelSuffixes;  ///< One for each channel of the track.
    /// REAPER's place of each channel of the track, in which a clip plays all of a file as wide as the track; none
    /// where it is not known.
    std::span<const int64_t> reaperOrder;
    bool isAlternate = false;
    std::vector<PlannedClip> clips;
};

/// The clips that one channel of a playlist takes from one channel of one source.
struct ClipOp {
    const PooledAudio* source;
    int64_t sourceChannel;
    std::vector<const PlannedClip*> clips;
};

/// Whether a clip plays all of a file as wide as its track, as a REAPER item does, so that each channel of the track
/// takes the file's channel where REAPER's order puts it. A pick of some channels, a file of another width and a clip
/// that names the file's channel on each of its track's keep the file's order.
bool playsInREAPEROrder(const PlannedClip& clip, const PlannedPlaylist& playlist);

/// The playlists that have clips, in track order and each track's own first. Warns of clips on tracks that cannot
/// hold audio.
std::vector<PlannedPlaylist> planAudioPlaylists(const PTXSessionSpec& spec, const AudioPool& pool);

/// Whether a clip puts anything on this channel of its track, given that its source is there.
bool reachesChannel(const PTXClipSpec& clip, int64_t trackChannel);

/// What one channel of a playlist plays, in the order in which the sources first appear.
std::vector<ClipOp> collectClipOps(const PlannedPlaylist& playlist, int64_t trackChannel);

}  // namespace quorvel::ptx::write
