#pragma once

#include "model/audio_file_info.hpp"
#include "support/error.hpp"

namespace quorvel {

/// An audio file that a session cannot refer to.
class PTXPoolError : public Error {
public:
    explicit PTXPoolError(const std::string& message) : Error("Invalid audio file: " + message) {}
};

/// Reads the header of a WAV, RF64, BW64 or AIFF file; throws `PTXPoolError`.
PTXAudioFileInfo readAudioHeader(const std::string& path);

/// `readAudioHeader` through a cache that all threads share. Failures are not cached.
PTXAudioFileInfo readAudioInfo(const std::string& path);

/// `readAudioInfo`, or empty where that throws.
std::optional<PTXAudioFileInfo> tryReadAudioInfo(const std::string& path);

/// Drops what is cached of a file that has been rewritten.
void forgetAudioInfo(const std::string& path);

/// Drops all cached headers and probes, so that a new conversion sees the files as they are now.
void clearAudioInfoCache();

}  // namespace quorvel
