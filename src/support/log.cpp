/*
 * Decides where a line of the log ends up. What logText is given goes into the calling thread's
 * HeldLog while a LogHold is open there, otherwise into the captured text, otherwise to standard
 * output. A warning also tries the hold first, then the open WarningCapture, and only then becomes
 * an ordinary line. Captures serve the whole process under one mutex; a hold belongs to its
 * thread.
 */
#include "support/log.hpp"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <utility>

namespace quorvel {
namespace {

std::mutex logMutex;
std::string* captured = nullptr;
std::vector<std::string>* capturedWarnings = nullptr;
thread_local HeldLog* heldHere = nullptr;
/// The error of the first write to standard output that failed, under `logMutex`.
int outputError = 0;

/// Writes a line under `logMutex`, noting the first error of standard output.
void writeHeld(std::FILE* stream, std::string_view line) {
    // Cleared so that an error left by an earlier call is not taken for this one's; a failure that
    // sets no errno counts as EIO.
    errno = 0;
    const bool written = (line.empty() || std::fwrite(line.data(), 1, line.size(), stream) == line.size()) &&
                         std::fputc('\n', stream) != EOF && std::fflush(stream) == 0;
    if (!written && stream == stdout && outputError == 0) outputError = errno != 0 ? errno : EIO;
}

void writeLine(std::FILE* stream, std::string_view line) {
    const std::lock_guard lock(logMutex);
    if (captured) {
        captured->append(line).push_back('\n');
        return;
    }
    writeHeld(stream, line);
}

}  // namespace

void logText(std::string_view line) {
    if (heldHere) {
        heldHere->entries_.push_back({std::string(line), false});
        return;
    }
    writeLine(stdout, line);
}

void logToStandardError(std::string_view line) { writeLine(stderr, line); }

std::optional<std::string> standardOutputFault() {
    const std::lock_guard lock(logMutex);
    // What was written past the log, such as a window's answer, is in the stream's own state.
    errno = 0;
    if (outputError == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) outputError = errno != 0 ? errno : EIO;
    if (outputError == 0) return std::nullopt;
    return std::error_code(outputError, std::generic_category()).message();
}

void logLastLine(std::string_view line) {
    logMutex.lock();  // Never unlocked: the process is about to end, and nothing is to follow this line.
    writeHeld(stdout, line);
}

void logWarningText(std::string text) {
    text = shownName(text);
    if (heldHere) {
        heldHere->entries_.push_back({std::move(text), true});
        return;
    }
    {
        // The lock ends with this block, since logText below locks the same mutex, which is not
        // recursive.
        const std::lock_guard lock(logMutex);
        if (capturedWarnings) {
            capturedWarnings->push_back(std::move(text));
            return;
        }
    }
    logText("WARNING: " + text);
}

LogCapture::LogCapture() {
    const std::lock_guard lock(logMutex);
    outer_ = std::exchange(captured, &text_);
}

LogCapture::~LogCapture() {
    const std::lock_guard lock(logMutex);
    // Nested captures must end in the reverse of the order they began in, or this puts back a
    // pointer to a text already gone.
    captured = outer_;
}

std::string LogCapture::text() const {
    const std::lock_guard lock(logMutex);
    return text_;
}

WarningCapture::WarningCapture() {
    const std::lock_guard lock(logMutex);
    outer_ = std::exchange(capturedWarnings, &warnings_);
}

WarningCapture::~WarningCapture() {
    end();
    for (std::string& warning : warnings_) logWarningText(std::move(warning));
}

std::vector<std::string> WarningCapture::take() {
    end();
    return std::exchange(warnings_, {});
}

void WarningCapture::end() {
    const std::lock_guard lock(logMutex);
    // Lets the destructor run after take without restoring outer_ a second time, which would cut
    // off a capture begun in between.
    if (!std::exchange(isActive_, false)) return;
    capturedWarnings = outer_;
}

void HeldLog::tell() {
    // Emptied first: where a hold into this same object is open, the calls below append to
    // entries_ while the loop runs.
    for (Entry& entry : std::exchange(entries_, {})) {
        if (entry.isWarning) {
            logWarningText(std::move(entry.text));
        } else {
            logText(entry.text);
        }
    }
}

LogHold::LogHold(HeldLog& held) : outer_(std::exchange(heldHere, &held)) {}

LogHold::~LogHold() { heldHere = outer_; }

}  // namespace quorvel
