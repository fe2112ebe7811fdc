#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ptsl/client/values.hpp"

// The questions asked of the open session. Each opens its own connection. A query fails as a whole, naming the command
// at fault, when a command that it cannot do without is refused, when any call fails or takes too long, when a reply
// does not read, and when a timecode of the session is out of range: a default never stands in for what Pro Tools
// did not say. Only the values that are merely shown (the session's name and path, the service's version) keep their
// defaults when their command is refused.

namespace quorvel::ptsl::client {

/// The session's selected and other tracks, cursor, rates, start, name and service version, as one JSON line; or the
/// failure line.
std::string sessionQuery();

/// The session file, the selected tracks' names, the edit selection, the rates, start and name, as one JSON line; or
/// the failure line.
std::string querySessionWithEditSelection();

/// The session's length as the service gives it, or nothing when it gives none. Throws `Error` when the query fails.
std::optional<std::string> querySessionLength();

/// The values of replies, read strictly; each throws `Error` naming its command for a reply that does not read.
std::vector<PTSLTrack> readTrackList(const Json& reply);
TimecodeRate readTimecodeRate(const Json& reply);
/// The session's start, which every session has, as a timecode at its rate.
std::string readStartTimecode(const Json& reply, const TimecodeRate& rate);
int64_t readSampleRate(const Json& reply);

}  // namespace quorvel::ptsl::client
