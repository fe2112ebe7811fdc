/*
 * Digs the material identifiers of an audio file out of its "bext", "umid" and "regn" chunks,
 * tolerating damaged or misplaced ones. A caller first collects chunk bodies, through the chunk
 * list or by searching the file's tail, and then hands them to `findUMIDIdentity`. That tries
 * strict decoding before looser searches, so a well-formed UMID wins over a guess. Nothing here
 * keeps state, and an identity that is not found comes back empty, not as an error.
 */
#include "media/umid.hpp"

#include <algorithm>

namespace quorvel {
namespace {

constexpr uint8_t smpteUMIDPrefix[] = {0x06, 0x0E, 0x2B, 0x34};
constexpr size_t materialOffset = standardUMIDHead.size();
constexpr size_t idSize = sizeof(MaterialID);
constexpr size_t longestIdentityBody = 1 << 20;

// Reads both halves or gives nothing: the second half ends last, so once it is there the first
// must be too.
std::optional<UMIDIdentity> identityWith(ByteView head, ByteView data, size_t offset) {
    const auto id2 = materialIDAt(data, offset + idSize);
    if (!id2) return std::nullopt;
    return UMIDIdentity{materialIDAt(data, offset), id2, toBytes(head)};
}

/// Some programs write a UMID with a damaged prefix or in the wrong place; the rest of its label gives it away.
std::optional<UMIDIdentity> findByLabel(ByteView body) {
    constexpr size_t prefixSize = programUMIDMarker.size();
    constexpr size_t labelTailSize = 9;
    const auto found = findBytes(body, ByteView(standardUMIDHead).subspan(prefixSize, labelTailSize));
    if (!found) return std::nullopt;
    // The match starts 4 bytes into the UMID, and the material number 16 bytes into it. A UMID at
    // 100 is thus matched at 104 and its number read at 116. The standard head is given, as the
    // one found may be damaged.
    return identityWith(standardUMIDHead, body, *found + materialOffset - prefixSize);
}

std::optional<UMIDIdentity> identityInBext(ByteView body) {
    constexpr size_t shortestSearched = 40;
    if (const auto field = slice(body, bextUMIDOffset, bextUMIDSize)) {
        // A zeroed field means that no UMID was written, so the rest of the body is not searched
        // for a label.
        if (isAllZero(*field)) return std::nullopt;
        if (auto identity = decodeUMID(*field)) return identity;
    }
    // Reached by a body too short for the whole field, which ends at 412, or by a field that does
    // not decode.
    return body.size() >= shortestSearched ? findByLabel(body) : std::nullopt;
}

UMIDIdentity identityInUMIDChunk(ByteView body) {
    constexpr size_t shortestSearched = 15;
    if (body.size() < shortestSearched) return {};
    if (auto identity = decodeUMID(body)) return *identity;
    if (auto identity = findByLabel(body)) return *identity;
    // Without a mark this is the body's size, so the read behind it finds no bytes and the
    // identity stays empty.
    const size_t mark = std::ranges::find(body, identifierMark) - body.begin();
    return {materialIDAt(body, mark + 1), std::nullopt, std::nullopt};
}

/// The body behind the first occurrence of `id` that is followed by a plausible size.
Bytes searchChunk(ByteView data, std::string_view id, size_t smallest, size_t largest) {
    // The four letters can turn up by chance inside other data, so a hit whose size is out of
    // range, or whose body runs past the data, is passed over and the search goes on behind it.
    for (auto at = findBytes(data, asBytes(id)); at; at = findBytes(data, asBytes(id), *at + id.size())) {
        const size_t size = readLE<uint32_t>(data, *at + id.size()).value_or(0);
        if (size < smallest || size > largest) continue;
        if (const auto body = slice(data, *at + chunkHeaderSize, size)) return toBytes(*body);
    }
    return {};
}

}  // namespace

bool isAllZero(ByteView data) {
    return std::ranges::all_of(data, [](uint8_t byte) { return byte == 0; });
}

std::optional<MaterialID> materialIDAt(ByteView data, size_t offset) {
    const auto bytes = slice(data, offset, idSize);
    if (!bytes) return std::nullopt;
    MaterialID id{};
    std::ranges::copy(*bytes, id.begin());
    return id;
}

std::optional<UMIDIdentity> decodeUMID(ByteView umid) {
    // Checking the length first keeps `subspan` in bounds. Only the first half must be non-zero;
    // the second may be all zeros.
    if (umid.size() < umidSize || isAllZero(umid.subspan(materialOffset, idSize))) return std::nullopt;
    if (!matchesAt(umid, 0, programUMIDMarker) && !matchesAt(umid, 0, smpteUMIDPrefix)) return std::nullopt;
    return identityWith(umid.first(materialOffset), umid, materialOffset);
}

IdentityChunks collectIdentityChunks(const ChunkFile& file, uint64_t limit) {
    const auto bodyOf = [&](std::string_view id) {
        const Chunk* chunk = file.find(id);
        // This check also keeps the subtraction below from wrapping around. A body that crosses
        // `limit` is cut there, not dropped.
        if (!chunk || chunk->bodyOffset() >= limit) return Bytes();
        return file.body(*chunk, std::min<uint64_t>(limit - chunk->bodyOffset(), longestIdentityBody));
    };
    return {bodyOf("bext"), bodyOf("umid")};
}

IdentityChunks collectTailChunks(const ChunkFile& file) {
    constexpr uint64_t tailSize = 4 << 20;
    constexpr uint64_t shortestFile = tailSize + 17;
    const uint64_t fileSize = file.file().size();
    if (fileSize < shortestFile) return {};

    // Where the samples are known to end, they need not be searched.
    uint64_t start = fileSize - tailSize;
    if (const Chunk* samples = file.sampleChunk()) {
        const uint64_t samplesEnd = samples->bodyOffset() + samples->size;
        // In a 10 MiB file whose samples end at 9 MiB, the search starts at 9 MiB instead of 6. An
        // end beyond the file is not believed.
        if (samplesEnd <= fileSize) start = std::max(start, samplesEnd);
    }
    const Bytes tail = file.read(start, tailSize);
    return {searchChunk(tail, "bext", 256, 100'000), searchChunk(tail, "umid", 16, 256)};
}

UMIDIdentity findUMIDIdentity(const IdentityChunks& chunks) {
    const auto identity = identityInBext(chunks.bext);
    return identity ? *identity : identityInUMIDChunk(chunks.umid);
}

std::optional<MaterialID> findRegionID(const ChunkFile& file) {
    for (const Chunk& chunk : file.chunks()) {
        if (chunk.id != "regn") continue;
        const Bytes body = file.body(chunk, regionIDOffset + idSize);
        const auto id = materialIDAt(body, regionIDOffset);
        // `id` must be tested first: only when it is set is the body known to reach the mark at
        // byte 11.
        if (id && body[regionIDOffset - 1] == identifierMark && !isAllZero(*id)) return id;
    }
    return std::nullopt;
}

}  // namespace quorvel
