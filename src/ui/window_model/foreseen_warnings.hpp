#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/report.hpp"
#include "model/track_data_options.hpp"
#include "model/zel_session.hpp"
#include "preflight/preflight.hpp"
#include "rpp/write/conversion_options.hpp"

// What a run will warn of, told before it by the run's own functions, for the preflight to show first.

namespace quorvel::ui {

/// What a PTX to REAPER run will warn of about the session itself: the files that its clips play and that were not
/// found, which will be offline, each with where its first clip stands, then what the reader left behind of it
/// (`leftBehind`), then what the writer leaves behind. In the order that the run reports them.
std::vector<RPPPreflightReport::Entry> foreseenSessionWarnings(const ZelFlatSession& session,
                                                               const std::vector<std::string>& leftBehind,
                                                               const PTXPreflightResult& preflight,
                                                               const TrackDataOptions& trackData,
                                                               rpp::write::RoutingMode routingMode);

/// What a REAPER to PTX run's media stage will report of the project's audio, told by the run's own functions on a
/// copy of what it maps, its files relinked as the run relinks them: the files that are not on disk, and the looped
/// items that cannot be tiled. A file that the run converts first is measured only after that, so its loops are left
/// to the run.
std::vector<RPPPreflightReport::Entry> foreseenProjectWarnings(const ZelPooledSession& session);

}  // namespace quorvel::ui
