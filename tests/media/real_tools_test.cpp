// Compressed files and files at another rate reach the session as WAV files at its rate that still hold the same
// sound, as ffmpeg hears both.

#include <cmath>
#include <cstring>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "support/paths.hpp"

namespace quorvel::test {
namespace {

using namespace RPPAudioPipeline;

/// The samples as ffmpeg decodes them, at `rate`, as floats.
std::vector<float> heard(const std::string& path, int rate) {
    Bytes bytes;
    runFFmpeg(path, {"-af", "aresample=" + std::to_string(rate), "-f", "f32le", "-c:a", "pcm_f32le"},
              [&](ByteView data) { append(bytes, data); });
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

/// The loudness of what differs, over the loudness of `expected`.
double difference(const std::vector<float>& actual, const std::vector<float>& expected) {
    double noise = 0;
    double signal = 0;
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        noise += std::pow(actual[i] - expected[i], 2);
        signal += std::pow(expected[i], 2);
    }
    return std::sqrt(noise / std::max(signal, 1e-12));
}

TEST(RealTools, TurnEachKindOfSourceIntoAWavAtTheSessionRate) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("wvunpack");
    const TemporaryDirectory folder;
    struct Source {
        std::string name;
        int rate;
        std::vector<std::string> options;
        int channels = 1;
    };
    const Source sources[] = {
        {"a.mp3", 44100, {}},
        {"b.flac", 96000, {"-ac", "2", "-sample_fmt", "s32"}, 2},
        {"c.ogg", 48000, {"-c:a", "libvorbis"}},
        {"d.wv", 44100, {"-ac", "2"}, 2},
        {"e.wav", 44100, {"-c:a", "pcm_s16le"}},
        // A format that our header reader does not know goes through ffmpeg too.
        {"f.opus", 48000, {"-c:a", "libopus"}},
        // So do compressed samples in the files whose headers it reads, at the session's rate as well.
        {"g.aifc", 48000, {"-c:a", "pcm_mulaw"}},
        {"h.aiff", 48000, {"-c:a", "adpcm_ima_qt"}},
        {"i.wav", 48000, {"-c:a", "adpcm_ms"}},
    };
    PTXSessionSpec spec;
    PTXTrackSpec& track = spec.tracks.emplace_back();
    for (const Source& source : sources) {
        spec.poolFiles.push_back(
            {.path = writeTone(folder / source.name, source.rate, source.options), .name = fileStem(source.name)});
        track.clips.push_back({.sourceFile = fileStem(source.name), .end = 4800});
    }
    const std::vector<ZelPoolFile> originals = spec.poolFiles;
    RPPPreflightReport report;
    materializeAudio(spec, {folder / "out", false, false}, report);

    for (size_t i = 0; i < std::size(sources); ++i) {
        const std::string& converted = spec.poolFiles[i].path;
        SCOPED_TRACE(sources[i].name + " → " + converted);
        EXPECT_EQ(parentPath(converted), folder / "out/Audio Files");
        EXPECT_EQ(lowercaseExtension(converted), "wav");
        EXPECT_TRUE(matchesAt(readFile(converted), 0, "RIFF") && matchesAt(readFile(converted), 8, "WAVE"));
        const PTXAudioFileInfo info = readAudioInfo(converted);
        EXPECT_EQ(info.sampleRate, 48000);
        EXPECT_EQ(info.channels, sources[i].channels);
        // As many frames as ffmpeg decodes; resamplers differ a little, a wrong rate, depth or byte order a lot.
        const std::vector<float> expected = heard(originals[i].path, 48000);
        EXPECT_NEAR(info.frameCount, expected.size() / sources[i].channels, 2);
        EXPECT_LT(difference(heard(converted, 48000), expected), 0.01);
    }
}

}  // namespace
}  // namespace quorvel::test
