#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// The session's rate: `forcedRate`, else the project's. REAPER writes 44100 Hz when no rate was ever chosen, so in
/// that case a rate that all files share wins. Reports the files that need resampling.
int64_t chooseSessionSampleRate(const read::RPPProject& project, std::optional<int64_t> forcedRate,
                                SourceFiles& sources, RPPPreflightReport& report);

/// A session with the project's frame rate, pan depth, start timecode and time scale, and nothing in it.
ZelSession makeEmptySession(const read::RPPProject& project, int64_t sampleRate, RPPPreflightReport& report);

}  // namespace quorvel::rpp::map
