#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// The format of a master with that many channels; empty for a width that gets no bus of its own.
std::optional<std::string> masterFormat(int64_t channels);

/// Routes the top-level tracks to a master bus as wide as the widest of them, the narrower ones through sub-paths.
/// Returns the folder that listens to it, without children, on the control room when that is wide enough; empty when
/// nothing feeds the master.
std::optional<ZelTrack> routeMainPath(Mapping& mapping);

/// Tells the user about that folder and its bus.
void reportMasterFolder(const ZelBus& masterBus, const ZelTrack& folder, RPPPreflightReport& report);

}  // namespace quorvel::rpp::map
