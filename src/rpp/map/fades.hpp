#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// Gives a placed clip the fades of its item, shortened where they would meet. A clip that starts `lead` seconds after
/// its item keeps what of the fade-in plays after that, and one that ends `tail` seconds before it what of the
/// fade-out plays before that.
void addFades(Mapping& mapping, const read::RPPItem& item, const RPPPreflightReport::Subject& subject, double lead,
              double tail, ZelNestedClip& clip);

/// The clips of one playlist in order of start, as they play: no two at once, but for one crossfade in place of the
/// fades wherever a clip starts within the one before and that one ends within it; each split-mono pair as one clip. A
/// clip that starts later lies on top of what it covers; the report names what no longer plays.
std::vector<ZelNestedClip> reconcilingCrossfades(std::vector<ZelNestedClip> clips, Mapping& mapping,
                                                 const SharedText& trackName);

}  // namespace quorvel::rpp::map
