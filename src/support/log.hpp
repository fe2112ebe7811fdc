#pragma once

#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

/// Receives the short texts with which long work says where it is. One with "(3/12)" in it moves a progress bar.
using ProgressCallback = std::function<void(const std::string&)>;

/// Writes a text and a line feed to standard output and flushes it. Lines from different threads do not mix.
void logText(std::string_view line);

/// The same on standard error.
void logToStandardError(std::string_view line);

/// `logText` of a formatted line.
template <typename... Args>
void logLine(fmt::format_string<Args...> format, Args&&... args) {
    logText(fmt::vformat(format, fmt::make_format_args(args...)));
}

/// The same behind "WARNING: ".
template <typename... Args>
void logWarning(fmt::format_string<Args...> format, Args&&... args) {
    logText("WARNING: " + fmt::vformat(format, fmt::make_format_args(args...)));
}

/// Collects what any thread logs for as long as it lives, and keeps it off both streams.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The lines so far, each with its line feed.
    std::string text() const;

private:
    std::string text_;
    std::string* outer_;
};

}  // namespace quorvel
