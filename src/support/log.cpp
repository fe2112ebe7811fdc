#include "support/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>

namespace quorvel {
namespace {

std::mutex logMutex;
std::string* captured = nullptr;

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

void logText(std::string_view line) { writeLine(stdout, line); }

void logToStandardError(std::string_view line) { writeLine(stderr, line); }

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

}  // namespace quorvel
