#include "media/wav_writer.hpp"

#include <algorithm>

#include "media/chunk_file.hpp"
#include "support/numbers.hpp"

namespace quorvel {
namespace {

namespace ds64 {
constexpr Field<uint64_t> riffSize{0};
constexpr Field<uint64_t> dataSize{8};
constexpr Field<uint64_t> frameCount{16};
constexpr size_t bodySize = 28;
}  // namespace ds64

/// The most that a RIFF file with the shortest header holds.
constexpr uint64_t largestPlainDataSize = 0xFFFFFFDB;

/// What stands between the form header, or the "ds64" chunk, and the samples.
Bytes leadingChunks(const WavFormat& format, uint64_t dataSize, ByteView extraChunks) {
    Bytes chunks = riffChunk("fmt ", encodeFormatChunk(format));
    append(chunks, extraChunks);
    append(chunks, "data");
    appendLE<uint32_t>(chunks, dataSize <= largestPlainDataSize ? dataSize : sizeInDS64);
    return chunks;
}

Bytes formHeader(std::string_view signature, uint32_t size) {
    Bytes header = toBytes(signature);
    appendLE<uint32_t>(header, size);
    append(header, "WAVE");
    return header;
}

uint64_t riffSize(uint64_t chunksSize) { return formHeaderSize - chunkHeaderSize + chunksSize; }

/// Empty when the file is too large for it.
std::optional<Bytes> riffHeader(const WavFormat& format, uint64_t dataSize, ByteView extraChunks) {
    const Bytes chunks = leadingChunks(format, dataSize, extraChunks);
    const uint64_t size = riffSize(chunks.size() + dataSize);
    if (!fits<uint32_t>(size)) return std::nullopt;
    Bytes header = formHeader("RIFF", size);
    append(header, chunks);
    return header;
}

Bytes rf64Header(const WavFormat& format, uint64_t dataSize, ByteView extraChunks) {
    const Bytes chunks = leadingChunks(format, dataSize, extraChunks);
    Bytes sizes(ds64::bodySize);
    writeField(sizes, ds64::riffSize, riffSize(chunkHeaderSize + ds64::bodySize + chunks.size() + dataSize));
    writeField(sizes, ds64::dataSize, dataSize);
    writeField(sizes, ds64::frameCount, dataSize / std::max<int64_t>(format.frameSize(), 1));
    Bytes header = formHeader("RF64", sizeInDS64);
    append(header, riffChunk("ds64", sizes));
    append(header, chunks);
    return header;
}

/// A header that is as long in either form: in RIFF, a filler stands in for the "ds64" chunk.
Bytes fixedLengthHeader(const WavFormat& format, uint64_t dataSize) {
    const auto header = riffHeader(format, dataSize, riffChunk("JUNK", Bytes(ds64::bodySize)));
    return header ? *header : rf64Header(format, dataSize, {});
}

}  // namespace

Bytes wavHeader(const WavFormat& format, uint64_t dataSize, ByteView extraChunks) {
    const auto header = riffHeader(format, dataSize, extraChunks);
    return header ? *header : rf64Header(format, dataSize, extraChunks);
}

WavStreamWriter::WavStreamWriter(const std::string& path, const WavFormat& format) : file_(path), format_(format) {
    file_.append(fixedLengthHeader(format_, 0));
    headerSize_ = file_.size();
}

void WavStreamWriter::commit() {
    file_.writeAt(0, fixedLengthHeader(format_, dataSize()));
    file_.commit();
}

}  // namespace quorvel
