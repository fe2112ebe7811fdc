#include "support/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace quorvel {
namespace {

std::mutex logMutex;
std::string* captured = nullptr;
std::vector<std::string>* capturedWarnings = nullptr;
thread_local HeldLog* heldHere = nullptr;

void writeLine(std::FILE* stream, std::string_view line) {
    const std::lock_guard lock(logMutex);
    if (captured) {
        captured->append(line).push_back('\n');
        return;
    }
    if (!line.empty()) std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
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

void logLastLine(std::string_view line) {
    logMutex.lock();  // Never unlocked: the process is about to end, and nothing is to follow this line.
    if (!line.empty()) std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void logWarningText(std::string text) {
    if (heldHere) {
        heldHere->entries_.push_back({std::move(text), true});
        return;
    }
    {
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
    if (!std::exchange(isActive_, false)) return;
    capturedWarnings = outer_;
}

void HeldLog::tell() {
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
