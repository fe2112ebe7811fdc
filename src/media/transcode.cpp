#include "media/transcode.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/wav_info.hpp"
#include "media/wav_writer.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel::AudioTranscode {
namespace {

constexpr std::string_view transcodedExtensions[] = {"wv", "mp3", "flac", "ogg", "m4a", "aac"};
/// What a lossy codec is taken to be stored in where no probe can say; a lossless one in them loses nothing as float.
constexpr std::string_view lossyExtensions[] = {"mp3", "ogg", "opus", "m4a", "aac"};

/// Whether the samples that pass through reach full scale: an integer at either end of its range, or a float past 1.
class FullScaleWatch {
public:
    void start(const WavFormat& format) {
        bytes_ = static_cast<size_t>(bytesPerSample(format.bitsPerSample));
        isFloat_ = format.isFloat;
    }

    void watch(ByteView data) {
        if (reached_ || bytes_ < 2) return;
        size_t at = 0;
        for (; !pending_.empty() && at < data.size() && pending_.size() < bytes_; ++at) pending_.push_back(data[at]);
        if (pending_.size() == bytes_) {
            check(pending_);
            pending_.clear();
        }
        for (; at + bytes_ <= data.size() && !reached_; at += bytes_) check(data.subspan(at, bytes_));
        if (at < data.size() && !reached_) pending_.assign(data.begin() + static_cast<ptrdiff_t>(at), data.end());
    }

    bool reached() const { return reached_; }

private:
    void check(ByteView sample) {
        if (isFloat_ && bytes_ == sizeof(float)) {
            float value = 0;
            std::memcpy(&value, sample.data(), sizeof value);
            reached_ = std::abs(value) > 1;
            return;
        }
        const uint8_t top = sample[bytes_ - 1];
        const auto lowAre = [&](uint8_t byte) {
            return std::all_of(sample.begin(), sample.end() - 1, [&](uint8_t low) { return low == byte; });
        };
        reached_ = (top == 0x7F && lowAre(0xFF)) || (top == 0x80 && lowAre(0x00));
    }

    size_t bytes_ = 0;
    bool isFloat_ = false;
    Bytes pending_;
    bool reached_ = false;
};

/// Takes the WAV stream that ffmpeg pipes out and writes it under a header of our own: one with true sizes, and for
/// mono and stereo in the plain form that every version of Pro Tools reads.
class WavReceiver {
public:
    WavReceiver(std::string destination, bool reservesIdentity)
        : destination_(std::move(destination)), reservesIdentity_(reservesIdentity) {}

    void receive(ByteView data) {
        if (writer_) return appendSamples(data);
        append(start_, data);
        const auto dataChunk = findBytes(start_, asBytes("data"));
        if (!dataChunk || !hasRange(start_, *dataChunk, chunkHeaderSize)) return;

        const auto chunk = decodeFormatChunk(clampedSlice(start_, formHeaderSize + chunkHeaderSize, longestFormatBody));
        if (!chunk || !matchesAt(start_, formHeaderSize, "fmt "))
            throw Err(Err::toolFailed, "ffmpeg wrote no WAV data");
        WavFormat format = chunk->format;
        if (format.channels <= 2) format.channelMask.reset();
        writer_.emplace(destination_, format, reservesIdentity_);
        fullScale_.start(format);
        appendSamples(clampedSlice(start_, *dataChunk + chunkHeaderSize));
    }

    /// Throws where ffmpeg gave no samples.
    void finish() const {
        if (!writer_ || writer_->dataSize() == 0) throw Err(Err::toolFailed, "ffmpeg decoded no audio");
    }

    bool reachesFullScale() const { return fullScale_.reached(); }

    void commit() {
        finish();
        writer_->commit();
    }

private:
    std::string destination_;
    bool reservesIdentity_;
    void appendSamples(ByteView data) {
        fullScale_.watch(data);
        writer_->append(data);
    }

    Bytes start_;
    std::optional<WavStreamWriter> writer_;
    FullScaleWatch fullScale_;
};

/// Runs ffmpeg on the source into a receiver that has yet to commit.
void decode(const std::string& source, int64_t sampleRate, std::string_view codec, WavReceiver& receiver) {
    // The resampler's default filter is short enough to dull the top octave.
    const std::string resampler = fmt::format("aresample={}:filter_size=128", sampleRate);
    runFFmpeg(source,
              {"-map", "0:a:0", "-map_metadata", "-1", "-bitexact", "-af", resampler, "-c:a", std::string(codec), "-f",
               "wav"},
              [&](ByteView data) { receiver.receive(data); });
    receiver.finish();
}

/// What a conversion of a source of that format makes, unless its resampled samples go past full scale. `from` has a
/// sample rate of 0 when the source's is unknown.
TranscodeResult resultOf(const ProbedAudioFormat& from, int64_t sampleRate) {
    // A lossy decode may peak above full scale, which only floating-point samples hold.
    const bool isFloat = from.isFloat || from.isLossy;
    const bool keepsDepth = from.bitsPerSample == 16 || from.bitsPerSample == 32;
    const int64_t bits = isFloat ? 32 : keepsDepth ? from.bitsPerSample : 24;
    return {from.sampleRate != sampleRate, bits, isFloat, from.isLossy};
}

TranscodeResult convert(const std::string& source, const ProbedAudioFormat& from, const std::string& destination,
                        int64_t sampleRate, bool reservesIdentity) {
    const TranscodeResult result = resultOf(from, sampleRate);

    WavReceiver receiver(destination, reservesIdentity);
    decode(source, sampleRate, fmt::format("pcm_{}{}le", result.isFloat ? 'f' : 's', result.bitsPerSample), receiver);
    // Resampled, a file at full scale can overshoot between its samples, which integers would clip: where they reach
    // full scale, the float result tells whether it went past.
    if (result.resampled && !result.isFloat && receiver.reachesFullScale()) {
        WavReceiver floats(destination, reservesIdentity);
        decode(source, sampleRate, "pcm_f32le", floats);
        if (floats.reachesFullScale()) {
            floats.commit();
            return {.resampled = true, .bitsPerSample = 32, .isFloat = true, .overshoots = true};
        }
    }
    receiver.commit();
    return result;
}

std::optional<ProbedAudioFormat> uncompressedFormat(const std::string& path) {
    try {
        const WAVMerger::WAVInfo info = WAVMerger::readInfo(path);
        return ProbedAudioFormat{info.sampleRate, info.channels, info.bitsPerSample, info.isFloat, std::nullopt};
    } catch (const WAVMerger::MergeError&) {
        return std::nullopt;
    }
}

void decodeWavpack(const std::string& source, const std::string& destination) {
    const auto decoder = locateWavpackDecoder();
    if (!decoder) throw Err(Err::decoderNotFound, "wvunpack is not installed (it is part of the wavpack package)");
    runTool({*decoder, "-y", toolSource(source), "-o", destination});
}

TranscodeResult transcodeWavpack(const std::string& source, const std::string& destination, int64_t sampleRate,
                                 bool reservesIdentity) {
    const TemporaryDirectory scratch;
    const std::string decoded = scratch / "decoded.wav";
    decodeWavpack(source, decoded);
    const auto format = uncompressedFormat(decoded);
    if (format && format->sampleRate != sampleRate) {
        return convert(decoded, *format, destination, sampleRate, reservesIdentity);
    }
    copyFileAtomically(decoded, destination);
    return format ? TranscodeResult{false, format->bitsPerSample, format->isFloat} : TranscodeResult{false, 32, false};
}

/// A header that can be read here saves starting ffprobe.
ProbedAudioFormat sourceFormat(const std::string& path) {
    if (const auto format = uncompressedFormat(path)) return *format;
    if (const auto format = probeAudioFormat(path)) return *format;
    return {.isLossy = isOneOf(lowercaseExtension(path), lossyExtensions)};
}

}  // namespace

bool hasTranscodedExtension(std::string_view path) { return isOneOf(lowercaseExtension(path), transcodedExtensions); }

bool isAudioForFFmpegOnly(const std::string& path) {
    return !tryReadAudioInfo(path) && !holdsNoAudioByItsHeader(path) && probeAudioFormat(path).has_value();
}

std::optional<std::string> locateWavpackDecoder() {
    const std::string candidates[] = {environmentVariable("PT_WVUNPACK").value_or(""),
                                      joinPath(executableDirectory(), "wvunpack"), "/opt/homebrew/bin/wvunpack",
                                      "/usr/local/bin/wvunpack", "/usr/bin/wvunpack"};
    for (const std::string& candidate : candidates) {
        if (isExecutableFile(candidate)) return absolutePath(candidate);
    }
    return std::nullopt;
}

TranscodeResult foreseenTranscode(const std::string& source, int64_t sampleRate) {
    return resultOf(sourceFormat(source), sampleRate);
}

TranscodeResult transcode(const std::string& source, const std::string& destination, int64_t sampleRate,
                          bool reservesIdentity) {
    if (isSameFile(source, destination)) throw FileError("write", destination, "It is the source file");
    const TranscodeResult result =
        lowercaseExtension(source) == "wv"
            ? transcodeWavpack(source, destination, sampleRate, reservesIdentity)
            : convert(source, sourceFormat(source), destination, sampleRate, reservesIdentity);
    forgetAudioInfo(destination);
    return result;
}

}  // namespace quorvel::AudioTranscode
