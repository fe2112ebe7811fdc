#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// One audio stream of a file in any format.
struct ProbedAudioFormat {
    int64_t sampleRate = 0;
    int64_t channels = 0;
    int64_t bitsPerSample = 24;  ///< 24 for a lossy codec, which has no depth.
    bool isFloat = false;        ///< Only for uncompressed floating-point samples.
    std::optional<double> seconds;
    bool isLossy = false;  ///< MP3, AAC, Vorbis or Opus, whose decode may peak above full scale.
};

/// The audio streams that ffprobe finds; none when it fails. A file is probed once until `clearAudioInfoCache`.
std::vector<ProbedAudioFormat> probeAudioStreams(const std::string& path);

/// The first of them. Where the file's own headers tell all of it exactly (`readStreamHeaders`), ffprobe, which must be
/// installed all the same, is not started.
std::optional<ProbedAudioFormat> probeAudioFormat(const std::string& path);

/// The probes' share of `clearAudioInfoCache`.
void clearProbeCache();

}  // namespace quorvel
