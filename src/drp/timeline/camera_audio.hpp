#pragma once

#include <string>

namespace quorvel::drp {

/// Writes the first audio stream of a video as a 16-bit WAV file, at its own rate and with its own channels. A file
/// that an earlier run wrote is kept. Throws `Error`, and then leaves nothing behind.
void extractCameraAudio(const std::string& videoPath, const std::string& wavPath);

}  // namespace quorvel::drp
