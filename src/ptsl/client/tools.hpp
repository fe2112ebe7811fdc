#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command-line tools that give a script the scripting service directly. Each prints to standard output.

namespace quorvel::ptsl::client {

/// `--ptsl-query`: one line, the session query or the failure line.
void runPTSLQueryCommand();

/// `--ptsl-import session preset startTimecode [mediaMode] [clipGain] [volumeAutomation]`: the import's one line.
/// A switch is off only when it is exactly "0".
void runPTSLImportCommand(const std::vector<std::string>& arguments);

/// The line that a stop of `--ptsl-import` ends with in place of the import's, saying whether the import was sent;
/// nothing once the import's own line is printed.
std::optional<std::string> importStopLine(std::string_view signal);

/// Prints one of the lines that end `--ptsl-import`, unless a stop has printed its own.
void printImportLine(const std::string& line);

/// `--ptsl-probe`: the raw replies of a fixed set of queries, each under a heading.
void runPTSLProbe();

}  // namespace quorvel::ptsl::client
