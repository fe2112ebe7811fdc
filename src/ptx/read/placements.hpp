#pragma once

#include <tuple>

#include "ptx/read/allowance.hpp"
#include "ptx/read/playlists.hpp"
#include "ptx/read/values.hpp"

namespace quorvel::ptx::read {

/// One clip, clip group or fade as a playlist holds it.
struct Placement {
    enum Kind { clip, group, fade };

    Kind kind = clip;
    int64_t index = 0;  ///< Into the regions, the group regions or the fade settings.
    Position position;
    bool muted = false;
    std::optional<RGB> color;
    /// A clip of the older layout whose kind byte no placement has: it is read as the clip that stands there.
    struct DamagedKind {
        size_t at = 0;  ///< The placement block's offset.
        uint8_t kind = 0;
        bool operator<(const DamagedKind& other) const { return std::tie(at, kind) < std::tie(other.at, other.kind); }
    };
    std::optional<DamagedKind> damagedKind;
};

/// The placements on one channel of an audio playlist or of a clip group.
std::vector<Placement> readAudioPlacements(const format::Block& channel, bool isOlderLayout);

/// A clip of a MIDI or a video track.
struct PlacedRegion {
    const PTXTrack& track;
    std::optional<std::string> playlistName;
    Placement placement;
    const PTXRegion& region;
};

/// The clips in all blocks of type `wrapper` on the tracks' playlists, but for those whose region is not there.
std::vector<PlacedRegion> readPlacedRegions(const std::vector<TrackPlaylists>& owners, format::ContentType wrapper,
                                            const std::vector<PTXRegion>& regions, Allowance& allowance);

}  // namespace quorvel::ptx::read
