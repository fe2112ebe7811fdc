#pragma once

#include <unordered_set>

#include "rpp/write/hardware_outputs.hpp"

namespace quorvel::rpp::write {

/// A track of the project. A project may have a million tracks, so each holds no more than it must.
struct PlacedTrack {
    const TrackEntry* entry;
    int32_t depth = 0;        ///< The folders around it.
    int32_t depthChange = 0;  ///< 1 when it opens a folder, -n when it closes n.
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

/// The folder of each track of a layout, told by the tracks before it: take the tracks in order, from the first.
class FolderWalk {
public:
    explicit FolderWalk(const TrackLayout& layout) : isDirect_(layout.isDirect) {}

    /// With direct routing, the folder that the next track feeds; else none.
    const ZelTrack* next(const PlacedTrack& placed) {
        // A folder's tracks follow it, so the last track one folder further out is its folder.
        open_.resize(static_cast<size_t>(placed.depth));
        const ZelTrack* folder = isDirect_ && !open_.empty() ? open_.back() : nullptr;
        open_.push_back(placed.entry->track);
        return folder;
    }

private:
    bool isDirect_;
    TrackList open_;  ///< The folders around the track taken last, and that track.
};

}  // namespace quorvel::rpp::write
