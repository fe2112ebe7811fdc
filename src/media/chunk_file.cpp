#include "media/chunk_file.hpp"

#include <algorithm>

namespace quorvel {
namespace {

constexpr size_t idSize = 4;
constexpr size_t formTypeOffset = 8;
constexpr Field<uint64_t> ds64DataSizeField{8};

/// Enough for the leading chunks of most files.
constexpr size_t firstReadSize = 4096;

/// A recording whose sizes were never filled in reads as one empty chunk for every eight bytes of silence.
constexpr size_t maxChunks = 4096;

/// A RIFF or an IFF file of another form than audio, such as an AVI movie, is none of these, and is read as other
/// media are.
ChunkFile::Container containerOf(ByteView start) {
    using enum ChunkFile::Container;
    if (start.size() < formHeaderSize) return unknown;
    if (matchesAt(start, 0, "FORM")) {
        return matchesAt(start, formTypeOffset, "AIFF") || matchesAt(start, formTypeOffset, "AIFC") ? aiff : unknown;
    }
    if (!matchesAt(start, formTypeOffset, "WAVE")) return unknown;
    if (matchesAt(start, 0, "RIFF")) return riff;
    if (matchesAt(start, 0, "RF64")) return rf64;
    return matchesAt(start, 0, "BW64") ? bw64 : unknown;
}

/// The "ds64" chunk gives the size of the samples where their own size field says so, and where it holds the low 32
/// bits of a larger size, as a writer that fills in both leaves it. Elsewhere the field is the size.
uint64_t sizeOfSamples(uint32_t ownSize, std::optional<uint64_t> ds64Size) {
    if (!ds64Size || *ds64Size == 0) return ownSize;
    const bool isLowPart = *ds64Size > UINT32_MAX && static_cast<uint32_t>(*ds64Size) == ownSize;
    return ownSize == sizeInDS64 || isLowPart ? *ds64Size : ownSize;
}

}  // namespace

ChunkFile::ChunkFile(std::string path)
    : file_(std::move(path)), start_(file_.read(0, firstReadSize)), container_(containerOf(start_)) {
    if (container_ != Container::unknown) listChunks();
}

void ChunkFile::listChunks() {
    for (uint64_t offset = formHeaderSize; chunks_.size() < maxChunks; offset = chunks_.back().end()) {
        const Bytes header = read(offset, chunkHeaderSize);
        const auto size =
            container_ == Container::aiff ? readBE<uint32_t>(header, idSize) : readLE<uint32_t>(header, idSize);
        if (!size) return;

        Chunk chunk{std::string(asText(header).substr(0, idSize)), offset, *size};
        if (chunk.id == "data") chunk.size = sizeOfSamples(*size, ds64DataSize());
        chunks_.push_back(std::move(chunk));
    }
}

bool ChunkFile::hasFormType(std::string_view type) const { return matchesAt(start_, formTypeOffset, type); }

const Chunk* ChunkFile::find(std::string_view id) const {
    const auto found = std::ranges::find(chunks_, id, &Chunk::id);
    return found == chunks_.end() ? nullptr : &*found;
}

const Chunk* ChunkFile::lastBefore(std::string_view id, const Chunk& samples) const {
    const Chunk* found = nullptr;
    for (const Chunk& chunk : chunks_) {
        if (chunk.offset >= samples.offset) break;
        if (chunk.id == id) found = &chunk;
    }
    return found;
}

const Chunk* ChunkFile::formatChunk() const {
    if (container_ == Container::aiff) return find("COMM");
    const Chunk* samples = sampleChunk();
    return samples ? lastBefore("fmt ", *samples) : find("fmt ");
}

Bytes ChunkFile::body(const Chunk& chunk, size_t maxLength) const {
    return read(chunk.bodyOffset(), std::min<uint64_t>(chunk.size, maxLength));
}

std::optional<uint64_t> ChunkFile::ds64DataSize() const {
    const Chunk* ds64 = container_ == Container::rf64 || container_ == Container::bw64 ? find("ds64") : nullptr;
    if (!ds64) return std::nullopt;
    const auto size = readField(body(*ds64, ds64DataSizeField.end()), ds64DataSizeField);
    if (!size) return std::nullopt;
    return std::min<uint64_t>(*size, INT64_MAX);
}

Bytes ChunkFile::read(uint64_t offset, size_t length) const {
    if (offset >= file_.size()) return {};
    length = std::min<uint64_t>(length, file_.size() - offset);
    const auto known = slice(start_, offset, length);
    return known ? toBytes(*known) : file_.read(offset, length);
}

uint64_t heldBodySize(const ChunkFile& file, const Chunk& chunk) {
    const uint64_t size = file.file().size();
    return chunk.bodyOffset() >= size ? 0 : std::min(chunk.size, size - chunk.bodyOffset());
}

uint64_t bytesNoChunkHoldsBehind(const ChunkFile& file, const Chunk& chunk) {
    const uint64_t size = file.file().size();
    const auto isHeld = [&](const Chunk& next) {
        const bool isText = std::ranges::all_of(next.id, [](char c) { return c >= ' ' && c <= '~'; });
        return isText && next.bodyOffset() + next.size <= size;
    };
    uint64_t offset = chunk.end();
    for (const Chunk& next : file.chunks()) {
        if (next.offset < offset) continue;
        if (!isHeld(next)) break;
        offset = next.end();
    }
    return offset < size ? size - offset : 0;
}

Bytes riffChunk(std::string_view id, ByteView body) {
    Bytes chunk = toBytes(id);
    appendLE<uint32_t>(chunk, body.size());
    append(chunk, body);
    return chunk;
}

}  // namespace quorvel
