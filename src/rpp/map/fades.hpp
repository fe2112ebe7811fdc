#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Gives a placed clip the fades of its item, shortened where they would meet.
void addFades(Mapping& mapping, const RPPItem& item, const RPPPreflightReport::Subject& subject, ZelNestedClip& clip);

/// The clips in order of start, with one crossfade in place of the fades wherever two neighbours overlap, and each
/// split-mono pair as one clip.
std::vector<ZelNestedClip> reconcilingCrossfades(std::vector<ZelNestedClip> clips);

}  // namespace quorvel::rpp::map
