#pragma once

#include <optional>
#include <string>

#include "model/report.hpp"
#include "model/track_data_options.hpp"
#include "model/zel_session.hpp"
#include "rpp/read/project.hpp"

namespace quorvel::rpp::map {

/// Maps a REAPER project onto a hub session and notes in `report` what it changed or dropped. It never fails.
/// Relative media paths count from `projectFolder`. With `forcedSampleRate`, the session has that rate whatever the
/// project and its files say.
ZelPooledSession makeSession(const read::RPPProject& project, const std::optional<std::string>& projectFolder,
                             const TrackDataOptions& options, RPPPreflightReport& report,
                             std::optional<int64_t> forcedSampleRate = std::nullopt);

/// The same for a project that nothing reads afterwards: each track's items, the bulk of a project, are released as
/// soon as that track is mapped, so that the project and the session never both hold every clip. What is left of
/// `project` is only fit to be destroyed or assigned.
ZelPooledSession makeSession(read::RPPProject&& project, const std::optional<std::string>& projectFolder,
                             const TrackDataOptions& options, RPPPreflightReport& report,
                             std::optional<int64_t> forcedSampleRate = std::nullopt);

}  // namespace quorvel::rpp::map
