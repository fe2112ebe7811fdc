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

void takeFormat(const WavFormat& format, const ChunkFile& file, const Chunk& samples, uint64_t dataSize,
                PTXAudioFileInfo& info) {
    info.sampleRate = format.sampleRate;
    info.channels = format.channels;
    info.bitDepth = format.bitsPerSample;
    takeFrames(format.frameSize(), dataSize, heldBodySize(file, samples), info);
}

void readRIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    const Chunk* format = nullptr;
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id == "fmt ") format = &chunk;
    }
    // A header that the file does not hold whole is no header: its samples, if any, cannot be told apart.
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    if (!format) throw PTXPoolError("No format chunk");
    const auto decoded = decodeFormatChunk(wholeBody(file, *format));
    if (!decoded) throw PTXPoolError("No format chunk that can be read");
    info.formatTag = decoded->tag;
    takeFormat(decoded->format, file, *samples, samples->size, info);
    info.channelMask = decoded->format.channelMask;
}

void readRF64(const ChunkFile& file, PTXAudioFileInfo& info) {
    constexpr uint64_t shortestFile = 28;
    if (file.file().size() < shortestFile) throw PTXPoolError("RF64 too small");
    if (file.chunks().empty() || file.chunks().front().id != "ds64") throw PTXPoolError("RF64 missing ds64 chunk");
    const Chunk& ds64 = file.chunks().front();
    const auto dataSize = file.ds64DataSize();
    if (!dataSize || ds64.bodyOffset() + ds64.size > file.file().size()) throw PTXPoolError("RF64 ds64 too small");

    const Chunk* chunk = file.find("fmt ");
    const auto decoded = chunk ? decodeFormatChunk(wholeBody(file, *chunk)) : std::nullopt;
    if (!decoded) throw PTXPoolError("RF64 missing fmt chunk");
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    takeFormat(decoded->format, file, *samples, *dataSize, info);
    info.formatTag = decoded->tag;
    info.channelMask = decoded->format.channelMask;
}

void readAIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    const Chunk* common = file.find("COMM");
    const Chunk* samples = file.sampleChunk();
    if (!common || !samples) refuseCutHeader(file);
    const auto decoded = decodeCommonChunk(wholeBody(file, *common));
    if (!decoded) return;
    info.sampleRate = decoded->sampleRate;
    info.channels = decoded->channels;
    info.bitDepth = decoded->bitsPerSample;
    // The samples follow an offset and a block size.
    constexpr uint64_t prefixSize = 8;
    const int64_t frameSize = info.channels * bytesPerSample(info.bitDepth);
    const uint64_t held = heldBodySize(file, *samples);
    takeFrames(frameSize, static_cast<uint64_t>(std::max<int64_t>(decoded->frameCount, 0)) * frameSize,
               held > prefixSize ? held - prefixSize : 0, info);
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
