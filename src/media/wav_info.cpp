/*
 * Reads how the samples of a WAV or AIFF file are stored and where they lie, and refuses with
 * `MergeError` what cannot be streamed as plain samples. `readInfo` picks a parser by container,
 * each of which turns the header into a `WAVInfo` or gives nothing. It then checks the ranges of
 * both kinds in one place and, last, measures the claimed samples against the real file size to
 * get the frame count. That count is therefore of frames present, whereas `dataSize` stays what
 * the header claims.
 */
#include "media/wav_info.hpp"

#include <algorithm>

#include "media/audio_info.hpp"
#include "media/sample_format.hpp"
#include "model/audio_file_info.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel::WAVMerger {
namespace {

// Only `invalidFile` uses the path; the other cases concern a set of files.
std::string describe(MergeError::Case which, std::string_view path) {
    switch (which) {
        case MergeError::noInputs: return "No input files to merge";
        case MergeError::sampleRateMismatch: return "Split-mono files have different sample rates";
        case MergeError::bitDepthMismatch: return "Split-mono files have different bit depths";
        case MergeError::lengthMismatch: return "Split-mono files differ in length, and merging would cut the longer";
        case MergeError::invalidFile: break;
    }
    return "Invalid WAV file: " + lastPathComponent(path);
}

/// The body of the chunk that tells how the samples are stored; none where the file does not hold it whole.
Bytes formatBody(const ChunkFile& file) {
    const Chunk* chunk = file.formatChunk();
    // An empty body makes the decoders below give nothing, so a missing or cut format chunk ends
    // as an invalid file.
    return !chunk || heldBodySize(file, *chunk) < chunk->size ? Bytes() : file.body(*chunk, longestFormatBody);
}

std::optional<WAVInfo> wavInfo(const ChunkFile& file, const Chunk& samples) {
    const auto chunk = decodeFormatChunk(formatBody(file));
    if (!chunk || !chunk->isUncompressed) return std::nullopt;
    return WAVInfo{
        .sampleRate = chunk->format.sampleRate,
        .bitsPerSample = chunk->format.bitsPerSample,
        .channels = chunk->format.channels,
        .dataOffset = static_cast<int64_t>(samples.bodyOffset()),
        .dataSize = static_cast<int64_t>(samples.size),
        .isFloat = chunk->format.isFloat,
        .claimsNoSamples = samples.size == 0,
    };
}

std::optional<WAVInfo> aiffInfo(const ChunkFile& file, const Chunk& samples) {
    const bool isAIFFC = file.hasFormType("AIFC");
    const auto common = decodeCommonChunk(formatBody(file));
    if (!common || !(isAIFFC || file.hasFormType("AIFF"))) return std::nullopt;
    const AIFFEncoding* encoding = findAIFFEncoding(*common, isAIFFC);
    const auto skipped = soundDataSkip(file.body(samples, sizeof(uint32_t)));
    // The last test also keeps `samples.size - *skipped` from wrapping around below.
    if (!encoding || !skipped || samples.size < *skipped) return std::nullopt;
    // A float encoding sets its own width, which overrides the one that "COMM" states.
    const int64_t bits = encoding->floatBits != 0 ? encoding->floatBits : common->bitsPerSample;
    // The frames that "COMM" claims, of which the samples may hold fewer, and behind which they may hold more.
    const int64_t frameSize = common->channels * bytesPerSample(bits);
    // A negative frame count is taken as 0. Stereo at 24 bits has frames of 6 bytes, so 1000
    // claimed frames are 6000 bytes.
    const uint64_t claimed = static_cast<uint64_t>(std::max<int64_t>(common->frameCount, 0)) * frameSize;
    const uint64_t held = heldBodySize(file, samples);
    const FrameCounts frames = countFrames(frameSize, claimed, held > *skipped ? held - *skipped : 0);
    return WAVInfo{
        .sampleRate = common->sampleRate,
        .bitsPerSample = bits,
        .channels = common->channels,
        .dataOffset = static_cast<int64_t>(samples.bodyOffset() + *skipped),
        .dataSize = static_cast<int64_t>(std::min(samples.size - *skipped, claimed)),
        .isBigEndian = encoding->isBigEndian,
        .isFloat = encoding->floatBits != 0,
        .isSigned8Bit = bits == 8,
        .endsEarly = frames.isCutShort(),
        .claimsNoSamples = frames.claimed == 0,
    };
}

}  // namespace

MergeError::MergeError(Case which, std::string_view path) : Error(describe(which, path)), case_(which) {}

WAVInfo readInfo(const ChunkFile& file) {
    std::optional<WAVInfo> info;
    if (const Chunk* samples = file.sampleChunk()) {
        info = file.container() == ChunkFile::Container::aiff ? aiffInfo(file, *samples) : wavInfo(file, *samples);
    }
    const bool isFloatOfOddWidth = info && info->isFloat && info->bitsPerSample != 32 && info->bitsPerSample != 64;
    // The lower bounds on channels and bits also keep the frame size, by which the frame count is
    // divided below, from being 0.
    if (!info || info->channels < 1 || info->bitsPerSample < 8 || info->bitsPerSample > 64 || isFloatOfOddWidth ||
        !isAudioSampleRate(info->sampleRate)) {
        throw MergeError(MergeError::invalidFile, file.file().path());
    }
    // Samples that the header leaves out are not streamed as none: the header reader refuses such a file.
    if (info->claimsNoSamples && holdsNoAudioByItsHeader(file.file().path())) {
        throw MergeError(MergeError::invalidFile, file.file().path());
    }
    // Cannot be null here: `info` is set only where there is a sample chunk.
    const Chunk& samples = *file.sampleChunk();
    // An AIFF file may already be marked for holding fewer frames than it claims; this adds, for
    // either container, a chunk that is longer than what the file holds of it.
    info->endsEarly = info->endsEarly || heldBodySize(file, samples) < samples.size;
    // A file cut short is streamed as far as it goes, as `readAudioInfo` reads it.
    const uint64_t fileSize = file.file().size();
    const auto offset = static_cast<uint64_t>(info->dataOffset);
    // Samples of 6000 bytes at offset 44 in a file of 3050 bytes leave 3006 held. An offset at or
    // past the end gives 0, not a wrapped difference.
    const uint64_t held = offset < fileSize ? std::min(static_cast<uint64_t>(info->dataSize), fileSize - offset) : 0;
    // The division drops a partial last frame: 3006 bytes in frames of 4 make 751.
    info->frameCount = static_cast<int64_t>(held) / (info->channels * bytesPerSample(info->bitsPerSample));
    return *info;
}

bool WAVInfo::leavesNoDoubt() const {
    // The width limit applies to integers only, as 64-bit floats are accepted above.
    return !endsEarly && !claimsNoSamples && frameCount > 0 && (isFloat || bitsPerSample <= widestIntegerSample);
}

WAVInfo readInfo(const std::string& path) {
    try {
        return readInfo(ChunkFile(path));
    } catch (const FileError&) {
        // Callers such as `uncompressedFormat` catch only `MergeError`, so a file that cannot be
        // opened or read must reach them as one.
        throw MergeError(MergeError::invalidFile, path);
    }
}

}  // namespace quorvel::WAVMerger
