#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/bytes.hpp"
#include "support/error.hpp"

// The external programs that decode what this one cannot.

namespace quorvel {

/// A tool that is missing, did not start or failed. The description names it.
class ToolError : public Error {
public:
    enum Case { launchFailed, toolFailed, decoderNotFound };

    ToolError(Case which, const std::string& description) : Error(description), case_(which) {}

    Case which() const { return case_; }

private:
    Case case_;
};

using OutputHandler = std::function<void(ByteView)>;

/// Runs a program to its end and returns its standard output, or streams that to `onOutput`; throws `ToolError`.
std::string runTool(const std::vector<std::string>& arguments, const OutputHandler& onOutput = {});

/// The absolute path under which a tool is given `source` to read; throws `ToolError` where that is no regular file.
std::string toolSource(const std::string& source);

/// Has ffmpeg read the local file `source`, and streams what `outputOptions` make of it, such as
/// {"-map", "0:a:0", "-f", "s24le"}. `inputOptions` such as {"-ss", "1.5"} go before the source.
void runFFmpeg(const std::string& source, const std::vector<std::string>& outputOptions, const OutputHandler& onOutput,
               const std::vector<std::string>& inputOptions = {});

/// What ffprobe prints about the local file `source`.
std::string runFFprobe(const std::string& source, const std::vector<std::string>& options);

/// Whether ffprobe is installed. Without it every probe is empty, which the user should be told.
bool isFFprobeInstalled();

}  // namespace quorvel
