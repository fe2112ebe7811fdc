#pragma once

#include <optional>
#include <string>

namespace quorvel::drp {

/// What the sound of a video is made of, as the file that `extractCameraAudio` writes notes it (`isMadeFrom`).
std::optional<std::string> cameraSoundOrigin(const std::string& videoPath);

/// Writes the sound of a video as a 16-bit WAV file, at its own rate: the channels of its first audio stream, followed
/// by those of the others when each has as many at that rate, as a camera that records each microphone apart gives
/// them. The file notes what it was made from. A file that an earlier run wrote is kept. Returns whether it wrote the
/// file; throws `Error`, and then leaves nothing behind.
bool extractCameraAudio(const std::string& videoPath, const std::string& wavPath);

}  // namespace quorvel::drp
