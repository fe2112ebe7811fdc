#pragma once

#include <string>
#include <vector>

#include "model/zel_session.hpp"

// The test recordings and the test movie that fixtures find beside the session they write, in its "Audio Files" and
// "Video Files" folders.

namespace quorvel::devtools {

/// A recording of one channel format.
struct TestRecording {
    std::string_view format;
    std::string_view fileName;
};

/// One recording for each of the formats from mono to 5.1, in that order.
extern const std::vector<TestRecording> testRecordings;

constexpr std::string_view testMovieName = "Halvik_60sec.mov";

/// The "Audio Files" folder beside the session at `outputPath`.
std::string audioMediaFolder(const std::string& outputPath);

/// The "Video Files" folder beside it.
std::string videoMediaFolder(const std::string& outputPath);

/// The pool entry of a file, under its name without the extension, or with it for a movie.
ZelPoolFile testPoolFile(const std::string& path);

/// The pool entry of the recording `fileName` beside the session, when that file exists.
std::optional<ZelPoolFile> existingRecording(const std::string& outputPath, std::string_view fileName);

/// The same for the test movie.
std::optional<ZelPoolFile> existingTestMovie(const std::string& outputPath);

/// Prints that a fixture leaves out the track of a recording that is not there.
void warnMissingRecording(const TestRecording& recording);

/// Writes a mono 16-bit WAV file of a sine tone; throws `FileError`.
void writeTestToneWAV(const std::string& path, int64_t sampleRate, double durationSeconds, double frequency,
                      double amplitude);

}  // namespace quorvel::devtools
