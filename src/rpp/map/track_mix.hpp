#pragma once

#include "rpp/map/track_format.hpp"

namespace quorvel::rpp::map {

/// A track with what tracks of every kind carry over: colour and notes.
ZelTrack makeTrack(const Mapping& mapping, const read::RPPTrack& source, const SharedText& name, ZelTrackKind kind);

/// Adds the format, the solo and visibility states, volume, pan, mute and the inserts.
void mapTrackMix(Mapping& mapping, const read::RPPTrack& source, const TrackLayout& layout, ZelTrack& track);

/// The pan of a track split by format, whose format is not the one the track's pan was first mapped for.
void remapSplitPan(Mapping& mapping, const read::RPPTrack& source, const TrackLayout& layout, ZelTrack& split);

/// The track's mute as REAPER plays it: `envelope`, the points of its mute envelope, or else its mute button. A track
/// written from an inactive one is inactive again, and muted only when it was of its own.
void mapMute(const read::RPPTrack& source, std::vector<MutePoint> envelope, ZelTrack& track);

}  // namespace quorvel::rpp::map
