#pragma once

#include <unordered_set>

#include "rpp/write/hardware_outputs.hpp"

namespace quorvel::rpp::write {

/// A track of the project.
struct PlacedTrack {
    const TrackEntry* entry;
    const ZelTrack* folder = nullptr;  ///< With direct routing, the folder that it feeds.
    int64_t depth = 0;                 ///< The folders around it.
    int64_t depthChange = 0;           ///< 1 when it opens a folder, -n when it closes n.
};

/// A bus that several tracks hear, which no folder can stand for.
struct MultiReceiverBus {
    std::string_view busName;
    TrackList sourceTracks;
    TrackList receiverTracks;
};

/// The tracks that the project gets, in order and in their folders.
struct TrackLayout {
    bool isDirect = false;  ///< Folders stand for buses, and not for the session's own folders.
    std::vector<PlacedTrack> tracks;
    std::vector<MultiReceiverBus> multiReceiverBuses;
    std::unordered_set<const ZelTrack*> multiReceiverSources;
};

/// Places every entry of a type that REAPER has a track for, exactly once.
TrackLayout layOutTracks(const Conversion& conversion, const Routing& routing, const HardwareOutputs& hardware);

}  // namespace quorvel::rpp::write
