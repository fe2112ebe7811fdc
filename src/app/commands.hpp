#pragma once

#include "support/arguments.hpp"

// The handlers of the command table. Each is given what follows its flag, of which the table has checked that there
// is enough. It returns the process's exit status, or throws an `Error` that becomes an "ERROR: " line and status 1.

namespace quorvel {

int runConvertCommand(Arguments arguments);
/// The directions and flags of "--convert", for its usage and the list of commands.
std::string_view convertFlagsText();
int runExportZel(Arguments arguments);
int runImportZel(Arguments arguments);

/// These two print one line of JSON, which also reports a failure; their status is 0.
int printPTXStatsJSON(Arguments arguments);
int printPreflightJSON(Arguments arguments);

/// Writes a named test session; "--debug-dump-spec" anywhere in `line` prints its spec first.
int runGenerateTestSession(Arguments arguments, Arguments line);

/// Prints the empty session, without the control room's sub-paths, as base64 text in quoted pieces, a line each, joined
/// by " +".
int regenerateCleanTemplate(Arguments arguments);

}  // namespace quorvel
