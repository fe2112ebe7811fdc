#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

/// A small PCM file in which every channel holds one constant value, so that a test can tell where it ended up.
struct WavSpec {
    std::vector<int32_t> channelValues{1};
    int64_t frames = 4800;
    int64_t sampleRate = 48000;
    int64_t bitDepth = 24;  ///< 16, 24 or 32.
};

/// Writes such a file, and its folder if need be; returns `path`.
std::string writeWav(const std::string& path, const WavSpec& spec = {});

/// A silent 16-bit file of `frames` frames, written without its samples: its header counts them and the file is only
/// extended to their length, so that a long file costs no time to write.
void writeSilentWav(const std::string& path, int channels, int64_t frames, int64_t sampleRate = 48000);

/// The first frame of a PCM WAV file: the `channelValues` of a file that came from such files.
std::vector<int32_t> readChannelValues(const std::string& path);

}  // namespace quorvel::test
