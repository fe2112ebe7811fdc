#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Routes a track with ReaSurroundPan to a bus of the panner's format, and gives it a Pro Tools panner where its own
/// format allows one. Of several instances, the last that converts stays.
void mapSurroundPanners(Mapping& mapping, MappedTrack& target);

/// A panner that feeds a 7.1.2 bus has a size, any other a divergence; turns the one into the other where needed.
void reconcileSurroundLanes(ZelSurroundPan& panner, std::string_view busFormat);

}  // namespace quorvel::rpp::map
