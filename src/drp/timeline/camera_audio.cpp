#include "drp/timeline/camera_audio.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "media/probe.hpp"
#include "media/tools.hpp"
#include "media/wav_writer.hpp"
#include "platform/atomic_file.hpp"
#include "support/paths.hpp"

namespace quorvel::drp {
namespace {

/// The audio streams of a video whose channels its sound takes, in stream order, as Resolve counts them: every stream
/// when they are alike in rate and channels, as those of a camera that records each microphone on a stream of its own
/// are; else the first alone.
size_t soundStreams(const std::string& videoPath) {
    const std::vector<ProbedAudioFormat> streams = probeAudioStreams(videoPath);
    if (streams.size() < 2) return 1;
    const ProbedAudioFormat& first = streams.front();
    const bool areAlike = std::ranges::all_of(streams, [&](const ProbedAudioFormat& stream) {
        return stream.channels > 0 && stream.channels == first.channels && stream.sampleRate == first.sampleRate;
    });
    return areAlike ? streams.size() : 1;
}

}  // namespace

std::optional<std::string> cameraSoundOrigin(const std::string& videoPath) {
    const size_t streams = soundStreams(videoPath);
    return originOf({videoPath},
                    streams == 1 ? std::string("camera sound") : fmt::format("camera sound of {} streams", streams));
}

bool extractCameraAudio(const std::string& videoPath, const std::string& wavPath) {
    if (isRegularFile(wavPath)) return false;
    const auto format = probeAudioFormat(videoPath);
    if (!format && !isFFprobeInstalled()) throw Error("ffprobe is not installed");
    if (!format) throw Error("No audio tracks in " + lastPathComponent(videoPath));

    // Streams whose channels lie alike are joined in their order.
    const size_t streams = soundStreams(videoPath);
    std::vector<std::string> options{"-map", "0:a:0", "-f", "s16le"};
    if (streams > 1) {
        std::string graph;
        for (size_t stream = 0; stream < streams; ++stream) graph += fmt::format("[0:a:{}]", stream);
        options = {"-filter_complex", graph + fmt::format("amerge=inputs={}", streams), "-f", "s16le"};
    }
    WavStreamWriter wav(wavPath, {.sampleRate = format->sampleRate,
                                  .channels = format->channels * static_cast<int64_t>(streams),
                                  .bitsPerSample = 16});
    if (auto origin = cameraSoundOrigin(videoPath)) wav.recordOrigin(std::move(*origin));
    runFFmpeg(videoPath, options, [&](ByteView samples) { wav.append(samples); });
    wav.commit();
    return true;
}

}  // namespace quorvel::drp
