#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// Which kinds of session data a conversion carries, in either direction.
struct TrackDataOptions {
    bool clipsAndMedia = true;
    bool clipGain = true;
    bool clipMute = true;
    bool fadeSettings = true;
    bool mainVolumeAutomation = true;
    bool mainPanAutomation = true;
    bool mainMuteAutomation = true;
    bool mainRoutingAssignments = true;
    bool sendVolumeAutomation = true;
    bool sendPanAutomation = true;
    bool sendMuteAutomation = true;
    bool sendRoutingAssignments = true;
    bool clipColors = true;
    bool trackColors = true;
    bool trackNotes = true;
    bool soloState = true;
    bool soloSafe = true;
    bool skipHiddenTracks = false;
    bool skipInactiveTracks = false;
    bool skipMutedTracks = false;
    bool hardwareOutputBuses = true;
    bool playlists = true;
    bool playlistsFromLanes = true;
    bool playlistsFromTakes = true;
    bool trackMarkers = true;
    bool tempoMapAndTimeSignature = true;
    bool routingFolderNesting = true;
    bool trimOverlappingClips = false;

    bool operator==(const TrackDataOptions&) const = default;
};

/// A toggle with the name that `--options` and the stored settings know it by.
struct TrackDataToggle {
    std::string_view name;
    bool TrackDataOptions::*member;
};

/// Every toggle, in the order of the record.
std::span<const TrackDataToggle> trackDataToggles();

/// The toggles that the command line's `--options` gives: each key that names a toggle of the command line sets it, and
/// each other key is named in `ignored` with why, such as one that only the window sets.
TrackDataOptions commandLineTrackData(const std::map<std::string, bool>& given, std::vector<std::string>& ignored);

}  // namespace quorvel
