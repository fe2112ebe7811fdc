#pragma once

#include <fmt/core.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/paths.hpp"

namespace quorvel {

/// Receives the short texts with which long work says where it is. One with "(3/12)" in it moves a progress bar.
using ProgressCallback = std::function<void(const std::string&)>;

/// Writes a text and a line feed to standard output and flushes it. Lines from different threads do not mix.
void logText(std::string_view line);

/// The same on standard error.
void logToStandardError(std::string_view line);

/// Why standard output did not take all that the process wrote to it, once what it still holds is flushed: the
/// system's text of the first write that failed, such as that of a full disk or of a stream that was closed.
std::optional<std::string> standardOutputFault();

/// `logText` of the process's last line: every later line waits for ever, so call it only just before the end.
void logLastLine(std::string_view line);

/// A value as a line of the log shows it: a text with its control characters written out (`shownName`), so that a
/// name read from a file, which may hold a line break, never breaks its line or makes one that seems the program's
/// own, such as "OK: …"; any other value as it is.
template <typename Value>
decltype(auto) shownInLine(const Value& value) {
    if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
        return shownName(value);
    } else {
        return value;
    }
}

/// `logText` of a formatted line, each value shown as `shownInLine` shows it. A text of lines of its own, such as a
/// usage text, is given to `logText` whole.
template <typename... Args>
void logLine(fmt::format_string<Args...> format, Args&&... args) {
    const std::tuple<std::decay_t<decltype(shownInLine(args))>...> shown(shownInLine(args)...);
    std::apply([&](const auto&... values) { logText(fmt::vformat(format, fmt::make_format_args(values...))); }, shown);
}

/// `logText` of a text behind "WARNING: ", unless a `WarningCapture` takes it. A warning is one line: its control
/// characters are written out, as `shownName` writes them, also in the warning that a capture takes.
void logWarningText(std::string text);

/// `logWarningText` of a formatted text.
template <typename... Args>
void logWarning(fmt::format_string<Args...> format, Args&&... args) {
    logWarningText(fmt::vformat(format, fmt::make_format_args(args...)));
}

/// Where a piece of work logs its lines and its warnings: the process's log, unless it is given a sink of its own.
struct LogSink {
    /// One line, which the process's log shows as `shownInLine` shows a text.
    std::function<void(std::string_view line)> line = [](std::string_view text) { logLine("{}", text); };
    std::function<void(std::string text)> warning = logWarningText;

    /// A sink that keeps nothing, for work that only looks ahead.
    static LogSink discarding() {
        return {.line = [](std::string_view) {}, .warning = [](const std::string&) {}};
    }
};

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

/// Takes the warnings that any thread logs for as long as it lives, so that they can be told with the rest of a
/// result rather than among the log's lines; every other line is logged as before. Warnings that were not taken when
/// it ends are logged then.
class WarningCapture {
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    /// Ends the capture, and returns the texts of the warnings without "WARNING: ".
    std::vector<std::string> take();

private:
    void end();

    std::vector<std::string> warnings_;
    std::vector<std::string>* outer_;
    bool isActive_ = true;
};

/// What a thread logged while a `LogHold` held it: its lines and its warnings, in their order.
class HeldLog {
public:
    /// Logs them as they would have been logged, in their order, on this thread, and holds nothing more.
    void tell();

private:
    friend void logText(std::string_view line);
    friend void logWarningText(std::string text);

    struct Entry {
        std::string text;
        bool isWarning = false;
    };
    std::vector<Entry> entries_;
};

/// Holds what this thread logs for as long as it lives, in `held`, so that work done beside other work can be told in
/// the order of the work rather than in that of its threads. Other threads log as before.
class LogHold {
public:
    explicit LogHold(HeldLog& held);
    ~LogHold();
    LogHold(const LogHold&) = delete;
    LogHold& operator=(const LogHold&) = delete;

private:
    HeldLog* outer_;
};

}  // namespace quorvel
