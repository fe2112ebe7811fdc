#pragma once

#include "media/sample_format.hpp"
#include "model/audio_file_info.hpp"
#include "support/error.hpp"

namespace quorvel {

/// An audio file that a session cannot refer to.
class PTXPoolError : public Error {
public:
    explicit PTXPoolError(const std::string& message) : Error("Invalid audio file: " + message) {}
};

/// An audio file whose own header says that it holds no audio that any reader could take, such as one whose samples
/// are not one whole frame, or of a kind that no decoder knows: no other reader is asked what it holds.
class NoAudioError : public PTXPoolError {
public:
    using PTXPoolError::PTXPoolError;
};

/// An audio file that ends inside its header, or before the first of the samples that its header claims.
class CutAudioError : public NoAudioError {
public:
    using NoAudioError::NoAudioError;
};

/// Reads the header of a WAV, RF64, BW64 or AIFF file; throws `PTXPoolError`. A Wave64 file, whose samples only
/// ffmpeg reads, is refused as a file of an unknown format is, unless it is cut inside its header.
PTXAudioFileInfo readAudioHeader(const std::string& path);

/// `readAudioHeader` through a cache that all threads share. Failures are not cached.
PTXAudioFileInfo readAudioInfo(const std::string& path);

/// `readAudioInfo`, or empty where that throws.
std::optional<PTXAudioFileInfo> tryReadAudioInfo(const std::string& path);

/// Whether `readAudioInfo` finds that the file's header leaves no audio to read (`NoAudioError`), such as one that the
/// file is cut inside.
bool holdsNoAudioByItsHeader(const std::string& path);

/// A file that ends before the samples that its header claims.
struct CutShortFile {
    std::string name;
    FrameCounts frames;
};

/// The one check of whether a file holds less than its header claims, for every header family that is read here:
/// WAV, RF64, BW64, AIFF, AIFF-C and Wave64. Empty for a file that holds all it claims, and for one that holds no
/// audio to read at all, which is unreadable rather than cut short.
std::optional<CutShortFile> findCutShort(const std::string& path);

/// What the report says of such a file: it is read as far as it goes.
std::string cutShortText(const CutShortFile& file);

/// `cutShortText` of the file where `findCutShort` finds it cut short.
std::optional<std::string> cutShortWarning(const std::string& path);

/// Drops what is cached of a file that has been rewritten.
void forgetAudioInfo(const std::string& path);

/// Drops all cached headers and probes, so that a new conversion sees the files as they are now.
void clearAudioInfoCache();

}  // namespace quorvel
