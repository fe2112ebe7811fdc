#include "drp/timeline/camera_audio.hpp"

#include "media/probe.hpp"
#include "media/tools.hpp"
#include "media/wav_writer.hpp"
#include "platform/atomic_file.hpp"
#include "support/paths.hpp"

namespace quorvel::drp {

std::optional<std::string> cameraSoundOrigin(const std::string& videoPath) {
    return originOf({videoPath}, "camera sound");
}

bool extractCameraAudio(const std::string& videoPath, const std::string& wavPath) {
    if (isRegularFile(wavPath)) return false;
    const auto format = probeAudioFormat(videoPath);
    if (!format && !isFFprobeInstalled()) throw Error("ffprobe is not installed");
    if (!format) throw Error("No audio tracks in " + lastPathComponent(videoPath));

    WavStreamWriter wav(wavPath, {.sampleRate = format->sampleRate, .channels = format->channels, .bitsPerSample = 16});
    if (auto origin = cameraSoundOrigin(videoPath)) wav.recordOrigin(std::move(*origin));
    runFFmpeg(videoPath, {"-map", "0:a:0", "-f", "s16le"}, [&](ByteView samples) { wav.append(samples); });
    wav.commit();
    return true;
}

}  // namespace quorvel::drp
