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
    ProjectMedia& media;
};

/// The whole `TRACK` chunk of a track of any kind.
void writeTrack(RPPElement project, const PlacedTrack& placed, const std::string& guid, const ProjectPlan& plan);

}  // namespace quorvel::rpp::write
