#pragma once

#include <string>
#include <vector>

// The command-line tools that give a script the scripting service directly. Each prints to standard output.

namespace quorvel::ptsl::client {

/// `--ptsl-query`: one line, the session query or the failure line.
void runPTSLQueryCommand();

/// `--ptsl-import session preset startTimecode [mediaMode] [clipGain] [volumeAutomation]`: the import's one line.
/// A switch is off only when it is exactly "0".
void runPTSLImportCommand(const std::vector<std::string>& arguments);

/// `--ptsl-probe`: the raw replies of a fixed set of queries, each under a heading.
void runPTSLProbe();

}  // namespace quorvel::ptsl::client
