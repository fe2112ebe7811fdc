#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.hpp"

namespace quorvel {

/// How a child process ended, and what it printed.
struct ProcessResult {
    int status = 0;  ///< The exit status, or 128 + the signal that ended it.
    std::string output;
    std::string errors;  ///< The last 64 KiB of standard error.

    bool succeeded() const { return status == 0; }
};

/// Gives each of standard input, output and error that the process was started without a stand-in that reads nothing
/// and on which every write fails, so that no file or pipe that the run opens takes its number: a line for standard
/// output then fails as it would on the closed stream, rather than reach that file.
void holdClosedStandardStreams();

/// The path of a program in the absolute folders of `$PATH`.
std::optional<std::string> findExecutable(const std::string& name);

/// Whether the path is a regular file that may be run.
bool isExecutableFile(const std::string& path);

/// Runs `arguments[0]` with the rest, without a shell and with an empty standard input, and waits for it. With
/// `onOutput`, standard output is streamed there instead of collected; if that throws, the child is killed.
/// Throws `Error` when the program cannot be started.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::function<void(ByteView)>& onOutput = {});

}  // namespace quorvel
