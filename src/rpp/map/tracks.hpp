#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Fills `mapping.tracks` with the project's tracks: named, nested, mixed and with their clips, but not yet routed.
/// Where the mapping owns the project, each track's items are released once they are mapped, for no later pass reads
/// them.
void mapTracks(Mapping& mapping);

}  // namespace quorvel::rpp::map
