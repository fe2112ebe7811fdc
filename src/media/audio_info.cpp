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

void takeFormat(const WavFormat& format, uint64_t dataSize, PTXAudioFileInfo& info) {
    info.sampleRate = format.sampleRate;
    info.channels = format.channels;
    info.bitDepth = format.bitsPerSample;
    info.frameCount = format.frameSize() > 0 ? static_cast<int64_t>(dataSize) / format.frameSize() : 0;
}

void readRIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    WavFormat format;
    uint64_t dataSize = 0;
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id == "data") dataSize = chunk.size;
        if (chunk.id != "fmt ") continue;
        if (const auto decoded = decodeFormatChunk(file.body(chunk, longestFormatBody))) {
            format = decoded->format;
            info.formatTag = decoded->tag;
        }
    }
    takeFormat(format, dataSize, info);
    info.channelMask = format.channelMask;
}

void readRF64(const ChunkFile& file, PTXAudioFileInfo& info) {
    constexpr uint64_t shortestFile = 28;
    if (file.file().size() < shortestFile) throw PTXPoolError("RF64 too small");
    if (file.chunks().empty() || file.chunks().front().id != "ds64") throw PTXPoolError("RF64 missing ds64 chunk");
    const Chunk& ds64 = file.chunks().front();
    const auto dataSize = file.ds64DataSize();
    if (!dataSize || ds64.bodyOffset() + ds64.size > file.file().size()) throw PTXPoolError("RF64 ds64 too small");

    const Chunk* chunk = file.find("fmt ");
    const auto decoded = chunk ? decodeFormatChunk(file.body(*chunk, longestFormatBody)) : std::nullopt;
    if (!decoded) throw PTXPoolError("RF64 missing fmt chunk");
    takeFormat(decoded->format, *dataSize, info);
    info.formatTag = decoded->tag;
    info.channelMask = decoded->format.channelMask;
}

void readAIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id != "COMM") continue;
        if (const auto common = decodeCommonChunk(file.body(chunk, longestFormatBody))) {
            info.sampleRate = common->sampleRate;
            info.channels = common->channels;
            info.bitDepth = common->bitsPerSample;
            info.frameCount = common->frameCount;
        }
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

void forgetAudioInfo(const std::string& path) { headerCache().forget(path); }

void clearAudioInfoCache() {
    headerCache().clear();
    clearProbeCache();
}

}  // namespace quorvel
