#include "media/audio_info.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "media/path_cache.hpp"
#include "media/probe.hpp"
#include "media/sample_format.hpp"
#include "media/umid.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

using Container = ChunkFile::Container;

PathCache<PTXAudioFileInfo>& headerCache() {
    static PathCache<PTXAudioFileInfo> cache;
    return cache;
}

[[noreturn]] void refuseUnknownFile(const ChunkFile& file) {
    const Bytes start = file.read(0, formHeaderSize);
    if (start.size() < formHeaderSize) throw PTXPoolError(fmt::format("File too small: {} bytes", start.size()));
    const ByteView signature = ByteView(start).first(4);
    const bool isASCII = std::ranges::all_of(signature, [](uint8_t byte) { return byte < 0x80; });
    throw PTXPoolError(fmt::format("Unknown audio format: {}", isASCII ? asText(signature) : ""));
}

/// The head of a file is the shortest of five lengths that takes in the header of its sample chunk.
uint64_t headLength(const ChunkFile& file) {
    constexpr uint64_t shortest = 1 << 16;
    constexpr uint64_t longest = 1 << 24;
    const Chunk* samples = file.sampleChunk();
    uint64_t length = shortest;
    while (length < longest && (!samples || samples->bodyOffset() > length)) length *= 4;
    return length;
}

void readIdentity(const ChunkFile& file, PTXAudioFileInfo& info) {
    const uint64_t head = headLength(file);
    UMIDIdentity identity = findUMIDIdentity(collectIdentityChunks(file, head));
    if (!identity.materialID1 && file.file().size() > head) identity = findUMIDIdentity(collectTailChunks(file));
    if (identity.materialID1) info.materialID1 = toBytes(*identity.materialID1);
    if (identity.materialID2) info.materialID2 = toBytes(*identity.materialID2);
    info.umidHead = identity.umidHead;
}

[[noreturn]] void refuseCutHeader(const ChunkFile& file) {
    throw CutAudioError(fmt::format("Cut short inside its header, at {} bytes", file.file().size()));
}

/// The body of a chunk of the header, which the file must hold whole.
Bytes wholeBody(const ChunkFile& file, const Chunk& chunk) {
    if (heldBodySize(file, chunk) < chunk.size) refuseCutHeader(file);
    return file.body(chunk, longestFormatBody);
}

/// The number of frames that the header claims, read as far as the file goes: a file that ends earlier is cut short
/// (`claimedFrameCount`), and one that holds not even one of them holds no audio that can be read.
void takeFrames(int64_t frameSize, uint64_t claimedSize, uint64_t heldSize, PTXAudioFileInfo& info) {
    if (frameSize <= 0) return;
    const auto claimed = static_cast<int64_t>(claimedSize / static_cast<uint64_t>(frameSize));
    info.frameCount = static_cast<int64_t>(std::min(claimedSize, heldSize) / static_cast<uint64_t>(frameSize));
    if (info.frameCount == claimed) return;
    if (info.frameCount == 0) {
        throw CutAudioError(fmt::format("Cut short: its header claims {} samples, and it holds none", claimed));
    }
    info.claimedFrameCount = claimed;
}

/// The format chunk that tells how the samples are stored: the last one before them.
const Chunk* formatChunkOf(const ChunkFile& file) {
    const Chunk* samples = file.sampleChunk();
    return samples ? file.lastBefore("fmt ", *samples) : file.find("fmt ");
}

/// What a format chunk gives of samples that are stored as integers or floats: of others, no frame size can be told.
FormatChunk uncompressedFormat(const std::optional<FormatChunk>& decoded, std::string_view unreadable) {
    if (!decoded) throw PTXPoolError(std::string(unreadable));
    if (!decoded->isIntegersOrFloats()) {
        throw PTXPoolError(fmt::format("Its samples are compressed (format {:#06x})", decoded->encoding));
    }
    const int64_t bits = decoded->format.bitsPerSample;
    if (decoded->format.isFloat && bits != 32 && bits != 64) {
        throw PTXPoolError(fmt::format("Its samples are floating-point numbers of {} bits", bits));
    }
    return *decoded;
}

void takeFormat(const FormatChunk& decoded, const ChunkFile& file, const Chunk& samples, PTXAudioFileInfo& info) {
    const WavFormat& format = decoded.format;
    info.sampleRate = format.sampleRate;
    info.channels = format.channels;
    info.bitDepth = format.bitsPerSample;
    takeFrames(format.frameSize(), samples.size, heldBodySize(file, samples), info);
    info.formatTag = decoded.tag;
    info.channelMask = format.channelMask;
}

void readRIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    // A header that the file does not hold whole is no header: its samples, if any, cannot be told apart.
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    const Chunk* format = formatChunkOf(file);
    if (!format) throw PTXPoolError("No format chunk");
    takeFormat(uncompressedFormat(decodeFormatChunk(wholeBody(file, *format)), "No format chunk that can be read"),
               file, *samples, info);
}

void readRF64(const ChunkFile& file, PTXAudioFileInfo& info) {
    constexpr uint64_t shortestFile = 28;
    if (file.file().size() < shortestFile) throw PTXPoolError("RF64 too small");
    if (file.chunks().empty() || file.chunks().front().id != "ds64") throw PTXPoolError("RF64 missing ds64 chunk");
    const Chunk& ds64 = file.chunks().front();
    if (!file.ds64DataSize() || ds64.bodyOffset() + ds64.size > file.file().size()) {
        throw PTXPoolError("RF64 ds64 too small");
    }

    constexpr std::string_view noFormat = "RF64 missing fmt chunk";
    const Chunk* chunk = formatChunkOf(file);
    const FormatChunk decoded =
        uncompressedFormat(chunk ? decodeFormatChunk(wholeBody(file, *chunk)) : std::nullopt, noFormat);
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    takeFormat(decoded, file, *samples, info);
}

void readAIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    const Chunk* common = file.find("COMM");
    const Chunk* samples = file.sampleChunk();
    if (!common || !samples) refuseCutHeader(file);
    const auto decoded = decodeCommonChunk(wholeBody(file, *common));
    if (!decoded) throw PTXPoolError("No COMM chunk that can be read");
    const AIFFEncoding* encoding = findAIFFEncoding(*decoded, file.hasFormType("AIFC"));
    if (!encoding) {
        const bool isASCII = std::ranges::all_of(decoded->compression, [](char c) { return c > 0x1F && c < 0x7F; });
        throw PTXPoolError(
            fmt::format("Its samples are compressed ({})", isASCII ? decoded->compression : "of an unknown kind"));
    }
    info.sampleRate = decoded->sampleRate;
    info.channels = decoded->channels;
    // Floats are as wide as their kind says, whatever the depth beside it.
    info.bitDepth = encoding->floatBits != 0 ? encoding->floatBits : decoded->bitsPerSample;
    // The samples follow an offset and a block size, and the gap that the offset gives.
    const uint64_t skipped = soundDataSkip(file.body(*samples, sizeof(uint32_t))).value_or(0);
    const int64_t frameSize = info.channels * bytesPerSample(info.bitDepth);
    const uint64_t held = heldBodySize(file, *samples);
    takeFrames(frameSize, static_cast<uint64_t>(std::max<int64_t>(decoded->frameCount, 0)) * frameSize,
               held > skipped ? held - skipped : 0, info);
}

/// A header whose channels or sample size cannot be, so that no frame of it can be told apart.
void checkFrameSize(const PTXAudioFileInfo& info) {
    if (info.channels < 1) throw PTXPoolError(fmt::format("{} gives 0 channels", info.name));
    constexpr int64_t widestSample = 64;
    if (info.bitDepth < 1 || info.bitDepth > widestSample) {
        throw PTXPoolError(
            fmt::format("{} gives a bit depth of {}, which no audio file has", info.name, info.bitDepth));
    }
}

}  // namespace

PTXAudioFileInfo readAudioHeader(const std::string& path) {
    PTXAudioFileInfo info;
    info.name = lastPathComponent(path);
    try {
        const ChunkFile file(path);
        switch (file.container()) {
            case Container::unknown: refuseUnknownFile(file);
            case Container::aiff: readAIFF(file, info); break;
            case Container::riff: readRIFF(file, info); break;
            case Container::rf64:
            case Container::bw64: readRF64(file, info); break;
        }
        if (!isAudioSampleRate(info.sampleRate)) {
            throw PTXPoolError(
                fmt::format("{} gives a sample rate of {} Hz, which no audio file has", info.name, info.sampleRate));
        }
        checkFrameSize(info);
        if (file.container() != Container::aiff) readIdentity(file, info);
        return info;
    } catch (const FileError&) {
        throw PTXPoolError("Cannot open: " + info.name);
    }
}

PTXAudioFileInfo readAudioInfo(const std::string& path) { return headerCache().get(path, readAudioHeader); }

std::optional<PTXAudioFileInfo> tryReadAudioInfo(const std::string& path) {
    try {
        return readAudioInfo(path);
    } catch (const PTXPoolError&) {
        return std::nullopt;
    }
}

bool endsInsideHeader(const std::string& path) {
    try {
        readAudioInfo(path);
        return false;
    } catch (const CutAudioError&) {
        return true;
    } catch (const PTXPoolError&) {
        return false;
    }
}

std::string cutShortText(const PTXAudioFileInfo& info) {
    return fmt::format(
        "'{}' is cut short — its header claims {} samples, and it holds {}: it is read as far as it "
        "goes",
        info.name, info.claimedFrameCount.value_or(info.frameCount), info.frameCount);
}

void forgetAudioInfo(const std::string& path) { headerCache().forget(path); }

void clearAudioInfoCache() {
    headerCache().clear();
    clearProbeCache();
}

}  // namespace quorvel
