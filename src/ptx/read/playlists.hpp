#pragma once

#include "ptx/read/regions.hpp"
#include "ptx/read/tracks.hpp"

namespace quorvel::ptx::read {

/// One arrangement of clips on a track.
struct PTXPlaylist {
    std::string name;                     ///< The track's name for the active playlist; no two of a track share it.
    std::vector<format::Block> channels;  ///< The blocks that hold the placements; MIDI and video have one.
    size_t heightChannels = 0;
};

/// A track with its playlists, the active one first.
struct TrackPlaylists {
    const PTXTrack* track;
    std::vector<PTXPlaylist> playlists;

    /// What a clip on one of them calls its playlist: nothing, when there is no other.
    std::optional<std::string> clipLabel(const PTXPlaylist& playlist) const {
        return playlists.size() > 1 ? std::optional(playlist.name) : std::nullopt;
    }
};

/// The playlists of each track, in track order.
std::vector<TrackPlaylists> readPlaylists(const PTXParser& parser, const std::vector<PTXTrack>& tracks,
                                          const std::vector<PTXRegion>& audioRegions);

/// The format of a track, which for an audio track follows from the channels of its playlist.
std::string detectChannelFormat(const TrackPlaylists& owner);

/// "Gtr" for "Gtr-02.L".
std::string_view trackNameFromRegionName(std::string_view name);

}  // namespace quorvel::ptx::read
