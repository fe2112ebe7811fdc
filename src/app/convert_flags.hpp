#pragma once

#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "support/arguments.hpp"

// The jobs that `<input> <output> [flags]` describe. A value that cannot be read counts as not given.

namespace quorvel {

/// A job with the stored folder names, which prints the reader's progress and looks at no flag.
RPPJob plainRPPJob(Arguments arguments);

/// The same with every flag of the road from Pro Tools to REAPER.
RPPJob parseRPPJob(Arguments arguments);

/// A job with the stored folder names, "--no-standalone", "--copyVideo", "--options" and "--relinkMap".
PTXJob parsePTXJob(Arguments arguments);

/// Prints a progress text behind two blanks.
void printIndented(const std::string& text);

}  // namespace quorvel
