#include "media/transcode.hpp"

#include <fmt/core.h>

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

/// Takes the WAV stream that ffmpeg pipes out and writes it under a header of our own: one with true sizes, and for
/// mono and stereo in the plain form that every version of Pro Tools reads.
class WavReceiver {
public:
    WavReceiver(std::string destination, bool reservesIdentity)
        : destination_(std::move(destination)), reservesIdentity_(reservesIdentity) {}

    void receive(ByteView data) {
        if (writer_) return writer_->append(data);
        append(start_, data);
        const auto dataChunk = findBytes(start_, asBytes("data"));
        if (!dataChunk || !hasRange(start_, *dataChunk, chunkHeaderSize)) return;

        const auto chunk = decodeFormatChunk(clampedSlice(start_, formHeaderSize + chunkHeaderSize, longestFormatBody));
        if (!chunk || !matchesAt(start_, formHeaderSize, "fmt "))
            throw Err(Err::toolFailed, "ffmpeg wrote no WAV data");
        WavFormat format = chunk->format;
        if (format.channels <= 2) format.channelMask.reset();
        writer_.emplace(destination_, format, reservesIdentity_);
        writer_->append(clampedSlice(start_, *dataChunk + chunkHeaderSize));
    }

    void commit() {
        if (!writer_ || writer_->dataSize() == 0) throw Err(Err::toolFailed, "ffmpeg decoded no audio");
        writer_->commit();
    }

private:
    std::string destination_;
    bool reservesIdentity_;
    Bytes start_;
    std::optional<WavStreamWriter> writer_;
};

/// What a conversion of a source of that format makes. `from` has a sample rate of 0 when the source's is unknown.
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
    const std::string codec = fmt::format("pcm_{}{}le", result.isFloat ? 'f' : 's', result.bitsPerSample);
    // The resampler's default filter is short enough to dull the top octave.
    const std::string resampler = fmt::format("aresample={}:filter_size=128", sampleRate);

    WavReceiver receiver(destination, reservesIdentity);
    runFFmpeg(source,
              {"-map", "0:a:0", "-map_metadata", "-1", "-bitexact", "-af", resampler, "-c:a", codec, "-f", "wav"},
              [&](ByteView data) { receiver.receive(data); });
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
    runTool({*decoder, "-y", isAbsolutePath(source) ? source : absolutePath(source), "-o", destination});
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
    return !tryReadAudioInfo(path) && !endsInsideHeader(path) && probeAudioFormat(path).has_value();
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
