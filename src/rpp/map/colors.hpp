#pragma once

#include "model/color.hpp"

// REAPER's colour numbers. A number without the flag of a chosen colour (REAPER writes 16576 for a track of its own
// colour), and black, give no palette colour.

namespace quorvel::rpp::map {

/// The colour of a number with red in bits 16 to 23, as a marker has it.
RGB markerColor(int64_t color);

/// The Pro Tools colour nearest to an item's, which has red in bits 16 to 23.
std::optional<RGB> clipColor(int64_t color);

/// The Pro Tools colour nearest to a track's, which has red in bits 0 to 7.
std::optional<RGB> trackColor(int64_t color);

}  // namespace quorvel::rpp::map
