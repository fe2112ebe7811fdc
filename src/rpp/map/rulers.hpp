#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// The time base of the project's tempo map, without the points that are no tempo. Notes the tempo in the report.
TimeBase makeTimeBase(const read::RPPProject& project, int64_t sampleRate, RPPPreflightReport& report);

/// Fills the session's tempo and meter maps. A project without tempo points has its one tempo and meter at the start.
/// Where bar 1 lies at the first change rather than at the start, the report says how REAPER numbers the bars.
void mapTempoAndMeter(Mapping& mapping, ZelSession& session);

/// The project's markers. Regions are reported and left out.
std::vector<ZelMarker> mapMarkers(Mapping& mapping);

}  // namespace quorvel::rpp::map
