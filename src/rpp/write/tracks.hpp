#pragma once

#include "rpp/write/items.hpp"
#include "rpp/write/receives.hpp"

namespace quorvel::rpp::write {

/// All that has to be known of a project before its first track can be written.
struct ProjectPlan {
    const Conversion& conversion;
    const Routing& routing;
    const HardwareOutputs& hardware;
    const TrackLayout& layout;
    const ReceivesByTrack& receives;
    const ProjectMedia& media;
};

/// What is known of a project's routing before its media are settled.
struct RoutingPlan {
    const Conversion& conversion;
    const Routing& routing;
    const HardwareOutputs& hardware;
    const TrackLayout& layout;
    const ReceivesByTrack& receives;
};

/// What the writer of the track warns of about where it plays and what it records, worded and ordered as it does.
std::vector<std::string> routingWarnings(const PlacedTrack& placed, const RoutingPlan& plan);

/// The warning for a VCA track, which the project leaves out with the level and mute that it sets for the tracks
/// that it leads.
std::string vcaTrackText(const ZelTrack& track);

/// The whole `TRACK` chunk of a track of any kind; `folder` is the one that `FolderWalk` tells.
void writeTrack(RPPElement project, const PlacedTrack& placed, const ZelTrack* folder, const GUIDText& guid,
                const ProjectPlan& plan);

}  // namespace quorvel::rpp::write
