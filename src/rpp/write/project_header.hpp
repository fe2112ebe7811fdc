#pragma once

#include "rpp/write/conversion.hpp"
#include "rpp/write/element.hpp"
#include "rpp/write/hardware_outputs.hpp"

namespace quorvel::rpp::write {

/// The project's settings, its markers and its tempo envelope; `hardware` tells what REAPER's master stands for.
void writeProjectHeader(RPPElement project, const Conversion& conversion, const HardwareOutputs& hardware);

/// What the tempo envelope of the project will warn of: where REAPER numbers its bars otherwise than the session.
std::optional<std::string> barNumbersWarning(const Conversion& conversion);

/// A colour of a track or an item: red in the lowest byte, under the flag that says it is set.
constexpr int64_t colorValue(RGB color) { return 0x1000000 | color.b << 16 | color.g << 8 | color.r; }

}  // namespace quorvel::rpp::write
