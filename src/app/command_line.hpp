#pragma once

namespace quorvel {

/// Runs the first command of the table whose flag is among the arguments, else opens the window. Returns the exit
/// status.
int runCommandLine(int argc, char** argv);

}  // namespace quorvel
