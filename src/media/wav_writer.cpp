#include "media/wav_writer.hpp"

#include <algorithm>

#include "media/chunk_file.hpp"
#include "media/identity_chunks.hpp"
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

/// The fillers that stand for the identity chunks, which are of one size whatever the identity.
struct IdentityRoom {
    size_t bext = makeBextChunk({}).size();
    size_t umid = makeUMIDChunk({}).size();
    size_t region = makeRegionChunk({}).size();
};

Bytes filler(size_t size) { return riffChunk("JUNK", Bytes(size - chunkHeaderSize)); }

/// Where a stamp puts them: the "bext" chunk after the format, the others before the samples. The filler of the
/// fixed-length header stays between them, as it does in a stamped file.
Bytes reservedChunks() {
    const IdentityRoom room;
    Bytes chunks = filler(room.bext);
    append(chunks, riffChunk("JUNK", Bytes(ds64::bodySize)));
    append(chunks, filler(room.umid));
    append(chunks, filler(room.region));
    return chunks;
}

/// The chunks of a file with the room, in order, and their offsets; empty for any other file.
std::optional<std::vector<Chunk>> reservedLayout(const ChunkFile& file) {
    const IdentityRoom room;
    const std::span<const Chunk> chunks = file.chunks();
    if (file.container() != ChunkFile::Container::riff || !file.hasFormType("WAVE") || chunks.size() != 6) {
        return std::nullopt;
    }
    const std::pair<std::string_view, size_t> wanted[] = {
        {"JUNK", room.bext}, {"JUNK", ds64::bodySize + chunkHeaderSize}, {"JUNK", room.umid}, {"JUNK", room.region}};
    if (chunks[0].id != "fmt " || chunks[5].id != "data") return std::nullopt;
    for (size_t index = 0; index < std::size(wanted); ++index) {
        const Chunk& chunk = chunks[index + 1];
        if (chunk.id != wanted[index].first || chunk.size + chunkHeaderSize != wanted[index].second)
            return std::nullopt;
        if (!isAllZero(file.body(chunk, chunk.size))) return std::nullopt;
    }
    return std::vector<Chunk>(chunks.begin(), chunks.end());
}

}  // namespace

Bytes wavHeader(const WavFormat& format, uint64_t dataSize, ByteView extraChunks) {
    const auto header = riffHeader(format, dataSize, extraChunks);
    return header ? *header : rf64Header(format, dataSize, extraChunks);
}

WavStreamWriter::WavStreamWriter(const std::string& path, const WavFormat& format, bool reservesIdentity)
    : path_(path), file_(path), format_(format), reservesIdentity_(reservesIdentity) {
    file_.append(reservesIdentity_ ? *riffHeader(format_, 0, reservedChunks()) : fixedLengthHeader(format_, 0));
    headerSize_ = file_.size();
}

void WavStreamWriter::commit() {
    if (!reservesIdentity_) {
        file_.writeAt(0, fixedLengthHeader(format_, dataSize()));
        return file_.commit();
    }
    if (const auto header = riffHeader(format_, dataSize(), reservedChunks())) {
        file_.writeAt(0, *header);
        return file_.commit();
    }
    // No stamp fits a file this large, so it is written as it would be without the room.
    const InputFile written(file_.temporaryPath());
    AtomicFile plain(path_);
    plain.append(fixedLengthHeader(format_, dataSize()));
    plain.appendFrom(written, headerSize_, dataSize());
    plain.commit();
}

bool stampReservedIdentity(const std::string& path, std::string_view fileName, bool syncs) {
    const ChunkFile file(path);
    const auto layout = reservedLayout(file);
    if (!layout) return false;
    const Chunk& format = (*layout)[0];
    const Chunk& bext = (*layout)[1];
    const Chunk& headerFiller = (*layout)[2];
    const Chunk& umid = (*layout)[3];
    const Chunk& samples = (*layout)[5];

    // The file as it would be without the room: its size, and its start, from which its identity follows.
    const uint64_t size = file.file().size() - (bext.end() - bext.offset) - (samples.offset - umid.offset);
    Bytes start = formHeader("RIFF", static_cast<uint32_t>(size - chunkHeaderSize));
    append(start, file.read(format.offset, format.end() - format.offset));
    append(start, file.read(headerFiller.offset, headerFiller.end() - headerFiller.offset));
    append(start, file.read(samples.offset, chunkHeaderSize));
    if (start.size() < identityHashedLength) {
        append(start, file.read(samples.bodyOffset(), identityHashedLength - start.size()));
    }
    const AudioIdentity identity = identityOfContent(fileName, size, start);

    Bytes chunks = makeUMIDChunk(identity);
    append(chunks, makeRegionChunk(identity.id1));
    writeInPlace(path, {{bext.offset, makeBextChunk(identity)}, {umid.offset, std::move(chunks)}}, syncs);
    return true;
}

}  // namespace quorvel
