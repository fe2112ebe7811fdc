#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "support/arguments.hpp"

// The jobs that `<input> <output> [flags]` describe. A value that does not read, or a flag without the value it takes,
// throws an `Error` that names the flag: the run is not to go on without what the user asked for.

namespace quorvel {

/// A job with the stored folder names, which prints the reader's progress and looks at no flag.
RPPJob plainRPPJob(Arguments arguments);

/// The same with every flag of the road from Pro Tools to REAPER.
RPPJob parseRPPJob(Arguments arguments);

/// A job with the stored folder names, "--no-standalone", "--copyVideo", "--options" and "--relinkMap".
PTXJob parsePTXJob(Arguments arguments);

/// The word after a flag, or nothing when the flag is not given; throws `Error` when nothing follows it.
std::optional<std::string> flagValue(Arguments arguments, std::string_view flag);

/// A flag that a command takes, and whether the word after it is its value.
struct CommandFlag {
    std::string_view name;
    bool takesValue = false;
};

/// Logs a warning for each argument behind the operands that is none of `flags` nor a flag's value, and for each key
/// of an "--options" value that no toggle of the command line has. The run goes on: callers may pass what belongs to
/// the other direction, or to another version of the program. A flag of `otherRoads`, those of the command's other
/// inputs, is named as not taken, and its value with it.
void warnOfArgumentsNotTaken(Arguments arguments, std::string_view command, size_t operandCount,
                             std::span<const CommandFlag> flags, std::span<const CommandFlag> otherRoads = {});

/// Prints a progress text behind two blanks.
void printIndented(const std::string& text);

}  // namespace quorvel
