#pragma once

#include <optional>
#include <string>

// The questions asked of the open session. Each opens its own connection, and a command that fails only leaves its
// value at the default: the query as a whole fails only when the connection cannot be opened and registered.

namespace quorvel::ptsl {

/// The session's selected and other tracks, cursor, rates, start, name and service version, as one JSON line; or the
/// failure line.
std::string sessionQuery();

/// The session file, the selected tracks' names, the edit selection, the rates, start and name, as one JSON line; or
/// the failure line.
std::string querySessionWithEditSelection();

/// The session's length as the service gives it; nothing on any failure.
std::optional<std::string> querySessionLength();

}  // namespace quorvel::ptsl
