#pragma once

#include <optional>

#include "media/tools.hpp"

namespace quorvel::AudioTranscode {

using Err = ToolError;

/// What a transcode did, and the samples it wrote.
struct TranscodeResult {
    bool resampled = false;
    int64_t bitsPerSample = 24;
    bool isFloat = false;
    bool isLossy = false;     ///< The source's codec is lossy, so its samples were written as float.
    bool overshoots = false;  ///< Resampled, the samples went past full scale, so they were written as float.
};

/// Whether the path's extension is that of a compressed format, which Pro Tools never links as it is.
bool hasTranscodedExtension(std::string_view path);

/// Whether a file holds audio that our header reader cannot read but ffprobe finds, such as Opus: it is transcoded
/// like a compressed file.
bool isAudioForFFmpegOnly(const std::string& path);

/// The path of wvunpack: `$PT_WVUNPACK`, beside the executable, or in one of the usual folders.
std::optional<std::string> locateWavpackDecoder();

/// What `transcode` would make of a source, as far as its header, or ffprobe, tells before it runs.
TranscodeResult foreseenTranscode(const std::string& source, int64_t sampleRate);

/// Turns any audio file into a WAV file at `sampleRate`, keeping its depth where WAV has it, and a lossy one into
/// floating-point samples. The destination is replaced only by a complete file. `reservesIdentity`: a file that is
/// decoded here keeps the room of `WavStreamWriter` for its identity. Throws `Err` or `FileError`.
TranscodeResult transcode(const std::string& source, const std::string& destination, int64_t sampleRate,
                          bool reservesIdentity = false);

}  // namespace quorvel::AudioTranscode
