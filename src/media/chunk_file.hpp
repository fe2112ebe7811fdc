#pragma once

#include <span>

#include "platform/files.hpp"

namespace quorvel {

/// The signature, the total size and the form type stand before a file's first chunk.
constexpr uint64_t formHeaderSize = 12;
constexpr uint64_t chunkHeaderSize = 8;

/// What a 32-bit size of an RF64 file holds when the true one is in the "ds64" chunk.
constexpr uint32_t sizeInDS64 = 0xFFFFFFFF;

/// One top-level chunk. Its size is what the file claims, and may reach past the file's end.
struct Chunk {
    std::string id;
    uint64_t offset = 0;  ///< Of its header.
    uint64_t size = 0;    ///< Of its body.

    uint64_t bodyOffset() const { return offset + chunkHeaderSize; }
    /// The offset behind the body and its pad byte.
    uint64_t end() const { return bodyOffset() + size + size % 2; }
};

/// An open RIFF, RF64, BW64 or AIFF file and the list of its chunks. Only chunk headers are read to make the list.
class ChunkFile {
public:
    enum class Container { unknown, riff, rf64, bw64, aiff };

    /// Throws `FileError`. A file of another kind is `unknown` and has no chunks.
    explicit ChunkFile(std::string path);

    const InputFile& file() const { return file_; }
    Container container() const { return container_; }

    /// Whether bytes 8 to 11 are `type`, such as "WAVE" or "AIFC".
    bool hasFormType(std::string_view type) const;

    std::span<const Chunk> chunks() const { return chunks_; }

    /// The first chunk of that name, or null.
    const Chunk* find(std::string_view id) const;

    /// The chunk that holds the samples, or null.
    const Chunk* sampleChunk() const { return find(container_ == Container::aiff ? "SSND" : "data"); }

    /// The last chunk of that name before `samples`, or null.
    const Chunk* lastBefore(std::string_view id, const Chunk& samples) const;

    /// The chunk that tells how the samples are stored, or null: in the WAV family the last "fmt " chunk before them,
    /// and in AIFF the "COMM" chunk, which may stand anywhere.
    const Chunk* formatChunk() const;

    /// The first `maxLength` bytes of a body: fewer where the chunk or the file ends.
    Bytes body(const Chunk& chunk, size_t maxLength) const;

    /// The size of the samples that a "ds64" chunk gives; empty in a file that has none.
    std::optional<uint64_t> ds64DataSize() const;

    /// Up to `length` bytes from anywhere in the file.
    Bytes read(uint64_t offset, size_t length) const;

private:
    void listChunks();

    InputFile file_;
    Bytes start_;
    Container container_;
    std::vector<Chunk> chunks_;
};

/// The number of bytes of a chunk's body that the file holds: fewer than its size where the file ends first.
uint64_t heldBodySize(const ChunkFile& file, const Chunk& chunk);

/// The bytes behind a chunk, to the file's end, from the first that no chunk holds: samples that the chunk's size
/// leaves out, as a recording that stopped before its header was finished leaves them. A chunk is held where its name
/// is text and the file holds its body.
uint64_t bytesNoChunkHoldsBehind(const ChunkFile& file, const Chunk& chunk);

/// A RIFF chunk with its header, for a body of even length.
Bytes riffChunk(std::string_view id, ByteView body);

}  // namespace quorvel
