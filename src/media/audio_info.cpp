#include "media/audio_info.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <functional>

#include "media/path_cache.hpp"
#include "media/probe.hpp"
#include "media/sample_format.hpp"
#include "media/umid.hpp"
#include "support/collections.hpp"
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
    const auto isASCII = [](ByteView bytes) {
        return std::ranges::all_of(bytes, [](uint8_t byte) { return byte < 0x80; });
    };
    const ByteView signature = ByteView(start).first(4);
    // A file of chunks says what it holds in its form, such as "AVI " for a movie.
    const ByteView form = ByteView(start).subspan(8, 4);
    constexpr std::string_view chunkedFiles[] = {"RIFF", "RF64", "BW64", "FORM"};
    const bool isChunked = isOneOf(asText(signature), chunkedFiles);
    if (isChunked && isASCII(form)) {
        throw PTXPoolError(fmt::format("Unknown audio format: {} of the form '{}'", asText(signature), asText(form)));
    }
    throw PTXPoolError(fmt::format("Unknown audio format: {}", isASCII(signature) ? asText(signature) : ""));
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

/// A header whose channels or sample size cannot be, so that no frame of it can be told apart.
void checkFrameSize(const PTXAudioFileInfo& info) {
    if (info.channels < 1) throw PTXPoolError(fmt::format("{} gives 0 channels", info.name));
    constexpr int64_t widestSample = 64;
    if (info.bitDepth < 1 || info.bitDepth > widestSample) {
        throw PTXPoolError(
            fmt::format("{} gives a bit depth of {}, which no audio file has", info.name, info.bitDepth));
    }
}

/// A file that holds not even one of the frames that its header claims holds no audio that can be read.
void refuseNoFrameHeld(const FrameCounts& frames) {
    if (frames.held == 0 && frames.claimed > 0) {
        throw CutAudioError(fmt::format("Cut short: its header claims {} samples, and it holds none", frames.claimed));
    }
}

/// A header that claims no samples in a file that holds a frame or more behind it, as a recording that stopped before
/// its header was finished leaves it, would play as empty what the file holds: it holds no audio that can be read as
/// it stands, on every header kind alike. `uncounted` gives the size of what lies behind the header's samples.
void refuseUncountedSamples(int64_t frameSize, uint64_t claimedSize, const std::function<uint64_t()>& uncounted) {
    if (claimedSize > 0 || frameSize < 1) return;
    const uint64_t size = uncounted();
    if (size < static_cast<uint64_t>(frameSize)) return;
    throw NoAudioError(
        fmt::format("Its header claims no samples, and {} bytes of them follow it, as a recording that stopped before "
                    "its header was finished leaves them",
                    size));
}

/// Samples that are not one whole frame are no audio that any reader could take, on every header kind alike.
void refusePartOfAFrame(std::string_view name, int64_t channels, int64_t bits, uint64_t claimedSize,
                        const FrameCounts& frames) {
    if (claimedSize == 0 || frames.claimed > 0) return;
    throw NoAudioError(
        fmt::format("{} gives {} channels of {} bits, and its {} bytes of samples are not one whole frame of them",
                    name, channels, bits, claimedSize));
}

/// The number of frames that the header claims, read as far as the file goes: a file that ends earlier is cut short
/// (`claimedFrameCount`).
void takeFrames(int64_t frameSize, uint64_t claimedSize, uint64_t heldSize, PTXAudioFileInfo& info,
                const std::function<uint64_t()>& uncounted) {
    checkFrameSize(info);
    refuseUncountedSamples(frameSize, claimedSize, uncounted);
    const FrameCounts frames = countFrames(frameSize, claimedSize, heldSize);
    refusePartOfAFrame(info.name, info.channels, info.bitDepth, claimedSize, frames);
    refuseNoFrameHeld(frames);
    info.frameCount = frames.held;
    if (frames.isCutShort()) info.claimedFrameCount = frames.claimed;
}

void refuseWideIntegers(bool isFloat, int64_t bits) {
    constexpr int64_t widestSample = 64;
    if (!isFloat && bits > widestIntegerSample && bits <= widestSample) {
        throw NoAudioError(fmt::format("Its samples are integers of {} bits, which no decoder takes", bits));
    }
}

/// What a format chunk gives of samples that are stored as integers or floats: of others, no frame size can be told.
FormatChunk uncompressedFormat(const std::optional<FormatChunk>& decoded, std::string_view unreadable) {
    if (!decoded) throw PTXPoolError(std::string(unreadable));
    if (!decoded->hasKnownSubFormat) {
        throw NoAudioError("Its samples are of a sub-format that no reader knows");
    }
    if (!decoded->isIntegersOrFloats()) {
        throw PTXPoolError(fmt::format("Its samples are compressed (format {:#06x})", decoded->encoding));
    }
    const int64_t bits = decoded->format.bitsPerSample;
    if (decoded->format.isFloat && bits != 32 && bits != 64) {
        throw PTXPoolError(fmt::format("Its samples are floating-point numbers of {} bits", bits));
    }
    refuseWideIntegers(decoded->format.isFloat, bits);
    return *decoded;
}

void takeFormat(const FormatChunk& decoded, const ChunkFile& file, const Chunk& samples, PTXAudioFileInfo& info) {
    const WavFormat& format = decoded.format;
    info.sampleRate = format.sampleRate;
    info.channels = format.channels;
    info.bitDepth = format.bitsPerSample;
    takeFrames(format.frameSize(), samples.size, heldBodySize(file, samples), info,
               [&] { return bytesNoChunkHoldsBehind(file, samples); });
    info.formatTag = decoded.tag;
    info.channelMask = format.channelMask;
}

void readRIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    // A header that the file does not hold whole is no header: its samples, if any, cannot be told apart.
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    const Chunk* format = file.formatChunk();
    if (!format) throw PTXPoolError("No format chunk");
    takeFormat(uncompressedFormat(decodeFormatChunk(wholeBody(file, *format)), "No format chunk that can be read"),
               file, *samples, info);
}

void readRF64(const ChunkFile& file, PTXAudioFileInfo& info) {
    constexpr uint64_t shortestFile = 28;
    // A file that ends inside the header that every RF64 file has is cut, as one that ends inside its ds64 chunk is.
    if (file.file().size() < shortestFile) throw CutAudioError("RF64 too small");
    if (file.chunks().empty() || file.chunks().front().id != "ds64") throw PTXPoolError("RF64 missing ds64 chunk");
    const Chunk& ds64 = file.chunks().front();
    if (!file.ds64DataSize() || ds64.bodyOffset() + ds64.size > file.file().size()) {
        throw CutAudioError("RF64 ds64 too small");
    }

    constexpr std::string_view noFormat = "RF64 missing fmt chunk";
    const Chunk* chunk = file.formatChunk();
    const FormatChunk decoded =
        uncompressedFormat(chunk ? decodeFormatChunk(wholeBody(file, *chunk)) : std::nullopt, noFormat);
    const Chunk* samples = file.sampleChunk();
    if (!samples) refuseCutHeader(file);
    takeFormat(decoded, file, *samples, info);
}

void readAIFF(const ChunkFile& file, PTXAudioFileInfo& info) {
    const Chunk* common = file.formatChunk();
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
    refuseWideIntegers(encoding->floatBits != 0, info.bitDepth);
    // The samples follow an offset and a block size, and the gap that the offset gives.
    const uint64_t skipped = soundDataSkip(file.body(*samples, sizeof(uint32_t))).value_or(0);
    const int64_t frameSize = info.channels * bytesPerSample(info.bitDepth);
    const uint64_t held = heldBodySize(file, *samples);
    const uint64_t heldSamples = held > skipped ? held - skipped : 0;
    takeFrames(frameSize, static_cast<uint64_t>(std::max<int64_t>(decoded->frameCount, 0)) * frameSize, heldSamples,
               info, [&] { return heldSamples + bytesNoChunkHoldsBehind(file, *samples); });
}

/// A Wave64 file names its chunks by GUIDs and gives 64-bit sizes that count the chunks' own headers; each chunk
/// starts on a multiple of 8 bytes.
namespace w64 {
constexpr uint8_t riffGUID[] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
/// The GUID of the form and its size, and the GUID of its type.
constexpr uint64_t formHeaderSize = 40;
constexpr uint64_t chunkHeaderSize = 24;
constexpr Field<uint64_t> chunkSize{16};
constexpr uint64_t alignment = 8;
constexpr size_t maxChunks = 4096;
}  // namespace w64

/// What `bytesNoChunkHoldsBehind` gives of a Wave64 file, from `offset` on, where the data chunk's body would end.
uint64_t w64BytesNoChunkHolds(const InputFile& file, uint64_t offset) {
    for (size_t count = 0; count < w64::maxChunks && offset < file.size(); ++count) {
        const auto size = readField(file.read(offset, w64::chunkHeaderSize), w64::chunkSize);
        if (!size || *size < w64::chunkHeaderSize || *size > file.size() - offset) break;
        offset = (offset + *size + w64::alignment - 1) / w64::alignment * w64::alignment;
    }
    return offset < file.size() ? file.size() - offset : 0;
}

bool isW64(const InputFile& file) { return std::ranges::equal(file.read(0, std::size(w64::riffGUID)), w64::riffGUID); }

/// What a Wave64 file holds against what its header claims; empty for a file of another kind. A file that ends before
/// its header does, or one without samples, is cut inside its header.
std::optional<FrameCounts> measureW64(const InputFile& file) {
    if (!isW64(file)) return std::nullopt;
    std::optional<FormatChunk> format;
    uint64_t offset = w64::formHeaderSize;
    for (size_t count = 0; count < w64::maxChunks && offset < file.size(); ++count) {
        const Bytes header = file.read(offset, w64::chunkHeaderSize);
        const auto size = readField(header, w64::chunkSize);
        if (!size || *size < w64::chunkHeaderSize) break;
        const uint64_t body = offset + w64::chunkHeaderSize;
        const uint64_t bodySize = *size - w64::chunkHeaderSize;
        const uint64_t held = std::min(bodySize, file.size() - std::min(file.size(), body));
        const std::string_view id = asText(ByteView(header).first(4));
        if (id == "fmt ") {
            if (held < bodySize) break;
            format = decodeFormatChunk(file.read(body, std::min<uint64_t>(bodySize, longestFormatBody)));
        } else if (id == "data") {
            if (!format) throw PTXPoolError("No format chunk");
            const WavFormat& samples = format->format;
            refuseUncountedSamples(samples.frameSize(), bodySize, [&] { return w64BytesNoChunkHolds(file, body); });
            const FrameCounts frames = countFrames(samples.frameSize(), bodySize, held);
            if (format->isIntegersOrFloats() && samples.frameSize() > 0) {
                refusePartOfAFrame(lastPathComponent(file.path()), samples.channels, samples.bitsPerSample, bodySize,
                                   frames);
            }
            return frames;
        }
        if (*size > UINT64_MAX - offset - w64::alignment) break;
        offset = (offset + *size + w64::alignment - 1) / w64::alignment * w64::alignment;
    }
    throw CutAudioError(fmt::format("Cut short inside its header, at {} bytes", file.size()));
}

}  // namespace

PTXAudioFileInfo readAudioHeader(const std::string& path) {
    PTXAudioFileInfo info;
    info.name = lastPathComponent(path);
    try {
        const ChunkFile file(path);
        switch (file.container()) {
            case Container::unknown:
                if (const auto frames = measureW64(file.file())) refuseNoFrameHeld(*frames);
                refuseUnknownFile(file);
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

bool holdsNoAudioByItsHeader(const std::string& path) {
    try {
        readAudioInfo(path);
        return false;
    } catch (const NoAudioError&) {
        return true;
    } catch (const PTXPoolError&) {
        return false;
    }
}

std::optional<CutShortFile> findCutShort(const std::string& path) {
    try {
        const PTXAudioFileInfo info = readAudioInfo(path);
        if (!info.claimedFrameCount) return std::nullopt;
        return CutShortFile{info.name, {.claimed = *info.claimedFrameCount, .held = info.frameCount}};
    } catch (const NoAudioError&) {
        return std::nullopt;
    } catch (const PTXPoolError&) {
        // Of the files that the header reader refuses, a Wave64 file is measured here all the same.
    }
    try {
        const auto frames = measureW64(InputFile(path));
        if (!frames || !frames->isCutShort()) return std::nullopt;
        return CutShortFile{lastPathComponent(path), *frames};
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string cutShortText(const CutShortFile& file) {
    return fmt::format(
        "'{}' is cut short — its header claims {} samples, and it holds {}: it is read as far as it "
        "goes",
        file.name, file.frames.claimed, file.frames.held);
}

std::optional<std::string> cutShortWarning(const std::string& path) {
    const auto file = findCutShort(path);
    if (!file) return std::nullopt;
    return cutShortText(*file);
}

void forgetAudioInfo(const std::string& path) { headerCache().forget(path); }

void clearAudioInfoCache() {
    headerCache().clear();
    clearProbeCache();
}

}  // namespace quorvel
