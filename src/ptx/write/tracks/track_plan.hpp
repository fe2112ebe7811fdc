#pragma once

#include <string_view>

#include "model/session_spec.hpp"
#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// A track with the identifiers and numbers by which the blocks of a session refer to it. Ordinals count from 0.
struct PlannedTrack {
    const PTXTrackSpec& spec;
    format::Identifier identifier{};
    format::Identifier playlistIdentifier{};
    int64_t index = 0;
    int64_t nonVideoOrdinal = 0;
    int64_t videoOrdinal = 0;
    int64_t midiOrdinal = 0;
    int64_t midiTimeline = 0;  ///< The number of its main timeline; those of its playlists follow it.
    int64_t audioOrdinal = 0;  ///< Also the index of its playlist.
    int64_t firstChannel = 0;  ///< The index of that playlist's first channel.

    bool isVideo() const { return spec.type == ZelTrackKind::video; }
};

using TrackPlan = std::span<const PlannedTrack>;

/// Whether a track of this kind is written as an audio track, with a playlist. Folders, masters and VCAs are.
bool isPlainAudio(const ZelTrackKind& kind);

/// Throws an `Error` that states the limit when a session cannot hold `count` of `what`.
void checkLimit(int64_t count, int64_t limit, std::string_view what);

/// Throws an `Error` that states the limit when a session cannot hold these tracks, their video tracks or their
/// audio channels.
void checkTrackLimits(const std::vector<PTXTrackSpec>& tracks);

/// Numbers the tracks, which must outlive the result; throws an `Error` when a session cannot hold that many.
std::vector<PlannedTrack> planTracks(const std::vector<PTXTrackSpec>& tracks);

}  // namespace quorvel::ptx::write
