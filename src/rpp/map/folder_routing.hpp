#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Gives each folder a bus and each track its output: its folder's bus or some channels of it, else the control room.
/// A track whose main send is off gets none.
void routeFolders(Mapping& mapping);

}  // namespace quorvel::rpp::map
