#include "media/tools.hpp"

#include <fmt/core.h>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel {
namespace {

std::string locate(const std::string& tool) {
    const auto path = findExecutable(tool);
    if (!path) throw ToolError(ToolError::launchFailed, tool + " is not installed (it is part of the ffmpeg package)");
    return *path;
}

/// Names the source so that no file name is taken for an option or a URL, and no playlist reaches the network.
std::vector<std::string> localInput(const std::string& source) {
    return {"-v", "error", "-protocol_whitelist", "file", "-i", "file:" + toolSource(source)};
}

}  // namespace

std::string toolSource(const std::string& source) {
    // A tool opens a named pipe as readily as a file, and then waits for a writer that may never come.
    if (!isRegularFile(source)) {
        throw ToolError(ToolError::toolFailed,
                        fmt::format("'{}' is not a file that can be read: {}", source,
                                    fileExists(source) ? "a folder, a pipe or a device" : "it is not there"));
    }
    return isAbsolutePath(source) ? source : absolutePath(source);
}

std::string runTool(const std::vector<std::string>& arguments, const OutputHandler& onOutput) {
    // Only before the first output can a failure be the launch's; later ones are the handler's own.
    bool hasStarted = false;
    std::string output;
    ProcessResult result;
    try {
        result = runProcess(arguments, [&](ByteView data) {
            hasStarted = true;
            if (onOutput) return onOutput(data);
            output += asText(data);
        });
    } catch (const Error& error) {
        if (hasStarted) throw;
        throw ToolError(ToolError::launchFailed, error.errorDescription());
    }
    if (result.succeeded()) return output;

    constexpr size_t longestComplaint = 500;
    const std::string complaint = onOneLine(repairedUTF8(trimmed(result.errors)));
    throw ToolError(ToolError::toolFailed,
                    fmt::format("{} failed with status {}{}{}", lastPathComponent(arguments.front()), result.status,
                                complaint.empty() ? "" : ": ", truncatedUTF8(complaint, longestComplaint)));
}

void runFFmpeg(const std::string& source, const std::vector<std::string>& outputOptions, const OutputHandler& onOutput,
               const std::vector<std::string>& inputOptions) {
    std::vector<std::string> arguments{locate("ffmpeg"), "-nostdin"};
    appendAll(arguments, inputOptions);
    appendAll(arguments, localInput(source));
    appendAll(arguments, outputOptions);
    arguments.emplace_back("pipe:1");
    runTool(arguments, onOutput);
}

std::string runFFprobe(const std::string& source, const std::vector<std::string>& options) {
    // ffprobe has no -nostdin; it never reads keys.
    std::vector<std::string> arguments{locate("ffprobe")};
    appendAll(arguments, options);
    appendAll(arguments, localInput(source));
    return runTool(arguments);
}

bool isFFprobeInstalled() { return findExecutable("ffprobe").has_value(); }

}  // namespace quorvel
