#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Turns the hardware outputs of the project's tracks and master into buses of the session and routes its tracks to
/// them. `origins` holds the REAPER track behind each session track, and null for the master folder.
void mapHardwareOutputs(Mapping& mapping, const std::vector<const read::RPPTrack*>& origins, ZelSession& session);

}  // namespace quorvel::rpp::map
