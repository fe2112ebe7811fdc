#pragma once

#include "rpp/map/mapping.hpp"

// REAPER keeps alternatives on fixed lanes and in the takes of an item; Pro Tools keeps them in playlists.

namespace quorvel::rpp::map {

/// Whether the takes of the track's items go to playlists of their own, beside those that play.
bool makesTakePlaylists(const read::RPPTrack& track, const TrackDataOptions& options);

/// Whether the overlapping items of a freely positioned track go to playlists of their own, as its takes do.
bool keepsLayersApart(const read::RPPTrack& track, const TrackDataOptions& options);

/// The lanes that a track states it has, else `fallback`; from 0 to 32.
int64_t laneCount(const read::RPPTrack& track, size_t fallback);

/// The first of the track's lanes that is soloed.
std::optional<int64_t> firstSoloedLane(const read::RPPTrack& track);

/// Turns the items of the track called `name` into the clips and playlists of `splits`, one track for each format.
void placeItems(Mapping& mapping, const read::RPPTrack& source, const SharedText& name, std::vector<ZelTrack>& splits);

}  // namespace quorvel::rpp::map
