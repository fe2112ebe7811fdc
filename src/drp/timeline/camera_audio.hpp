#pragma once

#include <optional>
#include <string>

namespace quorvel::drp {

/// What the sound of a video is made of, as the file that `extractCameraAudio` writes notes it (`isMadeFrom`).
std::optional<std::string> cameraSoundOrigin(const std::string& videoPath);

/// Writes the first audio stream of a video as a 16-bit WAV file, at its own rate and with its own channels, which
/// notes what it was made from. A file that an earlier run wrote is kept. Returns whether it wrote the file; throws
/// `Error`, and then leaves nothing behind.
bool extractCameraAudio(const std::string& videoPath, const std::string& wavPath);

}  // namespace quorvel::drp
