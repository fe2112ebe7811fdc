#include "model/track_data_options.hpp"

namespace quorvel {

std::span<const TrackDataToggle> trackDataToggles() {
    static constexpr TrackDataToggle toggles[] = {
        {"clipsAndMedia", &TrackDataOptions::clipsAndMedia},
        {"clipGain", &TrackDataOptions::clipGain},
        {"clipMute", &TrackDataOptions::clipMute},
        {"fadeSettings", &TrackDataOptions::fadeSettings},
        {"mainVolumeAutomation", &TrackDataOptions::mainVolumeAutomation},
        {"mainPanAutomation", &TrackDataOptions::mainPanAutomation},
        {"mainMuteAutomation", &TrackDataOptions::mainMuteAutomation},
        {"mainRoutingAssignments", &TrackDataOptions::mainRoutingAssignments},
        {"sendVolumeAutomation", &TrackDataOptions::sendVolumeAutomation},
        {"sendPanAutomation", &TrackDataOptions::sendPanAutomation},
        {"sendMuteAutomation", &TrackDataOptions::sendMuteAutomation},
        {"sendRoutingAssignments", &TrackDataOptions::sendRoutingAssignments},
        {"clipColors", &TrackDataOptions::clipColors},
        {"trackColors", &TrackDataOptions::trackColors},
        {"trackNotes", &TrackDataOptions::trackNotes},
        {"soloState", &TrackDataOptions::soloState},
        {"soloSafe", &TrackDataOptions::soloSafe},
        {"skipHiddenTracks", &TrackDataOptions::skipHiddenTracks},
        {"skipInactiveTracks", &TrackDataOptions::skipInactiveTracks},
        {"skipMutedTracks", &TrackDataOptions::skipMutedTracks},
        {"hardwareOutputBuses", &TrackDataOptions::hardwareOutputBuses},
        {"playlists", &TrackDataOptions::playlists},
        {"playlistsFromLanes", &TrackDataOptions::playlistsFromLanes},
        {"playlistsFromTakes", &TrackDataOptions::playlistsFromTakes},
        {"trackMarkers", &TrackDataOptions::trackMarkers},
        {"tempoMapAndTimeSignature", &TrackDataOptions::tempoMapAndTimeSignature},
        {"routingFolderNesting", &TrackDataOptions::routingFolderNesting},
        {"trimOverlappingClips", &TrackDataOptions::trimOverlappingClips},
    };
    return toggles;
}

}  // namespace quorvel
