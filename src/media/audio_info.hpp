#pragma once

#include "model/audio_file_info.hpp"
#include "support/error.hpp"

namespace quorvel {

/// An audio file that a session cannot refer to.
class PTXPoolError : public Error {
public:
    explicit PTXPoolError(const std::string& message) : Error("Invalid audio file: " + message) {}
};

/// An audio file that ends inside its header, or before the first of the samples that its header claims: no other
/// reader is asked what it holds.
class CutAudioError : public PTXPoolError {
public:
    using PTXPoolError::PTXPoolError;
};

/// Reads the header of a WAV, RF64, BW64 or AIFF file; throws `PTXPoolError`.
PTXAudioFileInfo readAudioHeader(const std::string& path);

/// `readAudioHeader` through a cache that all threads share. Failures are not cached.
PTXAudioFileInfo readAudioInfo(const std::string& path);

/// `readAudioInfo`, or empty where that throws.
std::optional<PTXAudioFileInfo> tryReadAudioInfo(const std::string& path);

/// Whether `readAudioInfo` finds the file cut short inside its header (`CutAudioError`).
bool endsInsideHeader(const std::string& path);

/// What the report says of a file that ends before the samples that its header claims (`claimedFrameCount`).
std::string cutShortText(const PTXAudioFileInfo& info);

/// Drops what is cached of a file that has been rewritten.
void forgetAudioInfo(const std::string& path);

/// Drops all cached headers and probes, so that a new conversion sees the files as they are now.
void clearAudioInfoCache();

}  // namespace quorvel
