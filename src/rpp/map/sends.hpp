#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Gives each track with receives a bus, and the tracks that feed it a send. A track that feeds nothing else gets the
/// bus as its output instead.
void routeSends(Mapping& mapping);

}  // namespace quorvel::rpp::map
