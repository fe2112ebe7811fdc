#pragma once

#include <string>
#include <vector>

#include "ptsl/spot/spot_records.hpp"
#include "timing/frame_rate.hpp"

// The spot commands. Each prints its outcome, success or failure, as its last line and never throws.

namespace quorvel::ptsl::spot::SpotMode {

/// `--spot-build <input.json> <output.ptx>`: writes the thin session of a build input without asking Pro Tools,
/// after a summary of its spec and the mapping's report; a failure is an "ERROR: " line.
void spotBuild(const std::string& inputPath, const std::string& outputPath);

/// `--spot-query`: the session query as one JSON line.
void spotQuery();

/// The session query, decoded. Throws `JsonError` or `RecordError` for a text that does not read.
PTQuery queryProTools();

/// `--spot-preflight <request.json>`: what a spot of the request would do, as one JSON line.
void spotPreflight(const std::string& requestPath);

/// `--spot <request.json>`: spots the request's items into the open session; "@@STAGE " lines, then one JSON line.
/// With `$PT_SPOT_DRYRUN` set, builds everything and imports nothing.
void spot(const std::string& requestPath);

/// `--reverse-spot [--at-cursor s] [--media copy --project-dir folder] [--options json]`: turns the selection in
/// Pro Tools into a REAPER project, then prints "REVERSE_SPOT_RESULT " and a JSON object.
void reverseSpot(const std::vector<std::string>& arguments);

/// One line {"ok":false,"error":…}.
void printErrorLine(std::string_view error);

}  // namespace quorvel::ptsl::spot::SpotMode
