/*
 * Runs a fresh session query on each call, then either prints its text as it came or decodes it
 * into a PTQuery.
 */
#include "ptsl/client/connection.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/spot/spot.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl::spot::SpotMode {

void spotQuery() { logText(ptsl::client::sessionQuery()); }

PTQuery queryProTools() { return decodePTQuery(ptsl::client::sessionQuery()); }

void printErrorLine(std::string_view error) { logText(ptsl::client::failureLine(error)); }

}  // namespace quorvel::ptsl::spot::SpotMode
