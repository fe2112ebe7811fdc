#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Fills `mapping.tracks` with the project's tracks: named, nested, mixed and with their clips, but not yet routed.
void mapTracks(Mapping& mapping);

}  // namespace quorvel::rpp::map
