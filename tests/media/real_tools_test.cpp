// Compressed files and files at another rate reach the session as WAV files at its rate that still hold the same
// sound, as ffmpeg hears both.

#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "media/probe.hpp"
#include "media/stream_headers.hpp"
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

/// What our own reading of a compressed file's headers tells is what ffprobe states of it, field for field, and a file
/// that they do not tell all of is left to ffprobe.
TEST(RealTools, ReadTheHeadersOfCompressedFilesAsFFprobeStatesThem) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    SKIP_WITHOUT_TOOL("ffprobe");
    const TemporaryDirectory folder;
    struct Source {
        std::string name;
        std::vector<std::string> options;
        bool isRead = true;
    };
    const auto tone = [](double seconds, int rate) {
        return std::vector<std::string>{"-f", "lavfi", "-i", fmt::format("sine=d={}:r={}", seconds, rate)};
    };
    const Source sources[] = {
        {"stereo.flac", {"-ac", "2"}},
        {"deep.flac", {"-ac", "6", "-sample_fmt", "s32"}},
        // Written into a pipe, a FLAC file states no length, and ffprobe none either.
        {"piped.flac", {"-f", "flac", "pipe:1"}},
        {"stereo.ogg", {"-ac", "2", "-c:a", "libvorbis"}},
        {"tagged.mp3", {"-ac", "2"}},
        {"bare.mp3", {"-id3v2_version", "0", "-b:a", "32k"}},
        {"mpeg2.mp3", {"-ar", "22050", "-b:a", "40k"}},
        {"mpeg25.mp3", {"-ar", "8000", "-b:a", "16k"}},
        // Layer II under an MP3's name is not what ffprobe calls MP3, nor is Opus in Ogg read here.
        {"layer2.mp3", {"-c:a", "mp2", "-f", "mp2"}, false},
        {"voice.ogg", {"-c:a", "libopus"}, false},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string path = folder / source.name;
        std::vector<std::string> arguments{"ffmpeg"};
        appendAll(arguments, tone(1.23457, source.name.starts_with("deep") ? 96000 : 44100));
        if (source.options.back() == "pipe:1") {
            std::vector<std::string> piped = arguments;
            appendAll(piped, source.options);
            Bytes written;
            runTool(piped, [&](ByteView data) { append(written, data); });
            writeFileAtomically(path, written);
        } else {
            appendAll(arguments, source.options);
            arguments.push_back("file:" + path);
            runTool(arguments);
        }
        const auto read = readStreamHeaders(path);
        ASSERT_EQ(read.has_value(), source.isRead);
        if (!read) continue;
        const std::vector<ProbedAudioFormat> probed = probeAudioStreams(path);
        ASSERT_EQ(probed.size(), 1U);
        EXPECT_EQ(read->sampleRate, probed[0].sampleRate);
        EXPECT_EQ(read->channels, probed[0].channels);
        EXPECT_EQ(read->bitsPerSample, probed[0].bitsPerSample);
        EXPECT_EQ(read->isFloat, probed[0].isFloat);
        EXPECT_EQ(read->isLossy, probed[0].isLossy);
        // A lossy file's length is an estimate, which nothing takes.
        if (!read->isLossy) {
            EXPECT_EQ(read->seconds, probed[0].seconds);
        }
    }
    EXPECT_EQ(readStreamHeaders(folder / "piped.flac")->seconds, std::nullopt);
    EXPECT_EQ(readStreamHeaders(folder / "stereo.flac")->seconds, 1.234580);
}

/// A damaged file, or one of another kind under a compressed name, is left to ffprobe, which fails on it as before.
TEST(RealTools, LeaveWhatTheHeadersDoNotTellToFFprobe) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    const TemporaryDirectory folder;
    writeTone(folder / "whole.flac", 44100);
    writeTone(folder / "whole.mp3", 44100);
    writeTone(folder / "whole.ogg", 44100, {"-c:a", "libvorbis"});
    const Bytes flac = readFile(folder / "whole.flac");
    const Bytes mp3 = readFile(folder / "whole.mp3");
    const Bytes ogg = readFile(folder / "whole.ogg");
    const auto cut = [](const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); };
    // ffmpeg's tag, then a first frame of several hundred bytes.
    const size_t tagEnd = 10 + ((mp3[6] * 128 + mp3[7]) * 128 + mp3[8]) * 128 + mp3[9];
    const std::pair<std::string, Bytes> files[] = {
        {"text.flac", toBytes("fLaC is what this text starts with")},
        {"text.mp3", toBytes("ID3 and then nothing at all")},
        {"text.ogg", toBytes("OggS")},
        {"empty.mp3", {}},
        // Cut before the first frame, inside the first, inside the comment's page and inside the header before it.
        {"cut.flac", cut(flac, 42)},
        {"cut.mp3", cut(mp3, tagEnd + 100)},
        {"cut.ogg", cut(ogg, 60)},
        {"cut-early.ogg", cut(ogg, 55)},
        // Blocks of metadata without end, as a header followed by nothing but zeros seems to hold.
        {"zeros.flac",
         [&] {
             Bytes bytes = cut(flac, 42);
             bytes.resize(1 << 20);
             return bytes;
         }()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeFileAtomically(folder / name, bytes);
        EXPECT_EQ(readStreamHeaders(folder / name), std::nullopt);
    }
    EXPECT_EQ(readStreamHeaders(folder / "none.flac"), std::nullopt);
    for (const char* whole : {"whole.flac", "whole.mp3", "whole.ogg"}) {
        EXPECT_NE(readStreamHeaders(folder / whole), std::nullopt) << whole;
    }
}

}  // namespace
}  // namespace quorvel::test
