/*
 * Ties the names of the toggles to the fields of the options record through one table of member
 * pointers, and applies the command line's settings through it. A key is looked up by its exact
 * name, and its value is written through the member pointer found there; keys that set nothing
 * become messages instead.
 */
#include "model/track_data_options.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace quorvel {

std::span<const TrackDataToggle> trackDataToggles() {
    // Static, since the returned span only points at the array and must outlive the call.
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

TrackDataOptions commandLineTrackData(const std::map<std::string, bool>& given, std::vector<std::string>& ignored) {
    // Only the window offers these.
    static constexpr std::string_view windowOnly[] = {"playlistsFromLanes", "playlistsFromTakes"};
    // A toggle that is not given keeps its default, so an empty map gives the default record.
    TrackDataOptions options;
    for (const auto& [key, value] : given) {
        // The two calls here and below view the same static array, so their iterators can be
        // compared.
        const auto toggle = std::ranges::find(trackDataToggles(), key, &TrackDataToggle::name);
        // Tested ahead of the lookup's result, because these names are in the table too and would
        // otherwise be set.
        if (std::ranges::count(windowOnly, key)) {
            // Messages are added behind what the list already holds, in the map's key order.
            ignored.push_back(fmt::format("--options: \"{}\" is set in the window only; it is ignored", key));
        } else if (toggle == trackDataToggles().end()) {
            ignored.push_back(fmt::format("--options: no option is named \"{}\"; it is ignored", key));
        } else {
            // `->` binds before `.*`: the entry gives the member, then the record its field. So
            // "clipGain" with false clears `options.clipGain` alone.
            options.*toggle->member = value;
        }
    }
    return options;
}

}  // namespace quorvel
