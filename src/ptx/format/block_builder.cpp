/*
 * Writes the parts and headers from which nested blocks are built. Each partSize must return
 * exactly the bytes that its writePart fills, because appendParts grows the buffer once from the
 * sizes and the writes then go straight into that room.
 */
#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx::format {

size_t partSize(TextPart part) {
    return Stored<uint32_t>::width + narrow<uint32_t>(std::ssize(part.text), "length of a text");
}

void writePart(Bytes& out, size_t& at, TextPart part) {
    writePart(out, at, u32(std::ssize(part.text)));
    writePart(out, at, asBytes(part.text));
}

size_t partSize(const MarkedIdentifier& part) { return identifierMark.size() + part.identifier.size(); }

void writePart(Bytes& out, size_t& at, const MarkedIdentifier& part) {
    writePart(out, at, identifierMark);
    writePart(out, at, part.identifier);
}

size_t partSize(const std::vector<Bytes>& parts) {
    size_t size = 0;
    for (const Bytes& part : parts) size += part.size();
    return size;
}

void writePart(Bytes& out, size_t& at, const std::vector<Bytes>& parts) {
    for (const Bytes& part : parts) writePart(out, at, part);
}

std::array<uint8_t, blockHeader::length> blockHeaderOf(ContentType type, uint8_t blockType, size_t payloadSize) {
    constexpr size_t contentTypeWidth = Stored<uint16_t>::width;
    std::array<uint8_t, blockHeader::length> header{};
    writeField(header, blockHeader::marker, blockMarkerByte);
    writeField(header, blockHeader::blockType, blockType);
    // The stored size includes the two bytes of the content type: a payload of 10 bytes is stored
    // as 12.
    writeField(header, blockHeader::size, narrow<uint32_t>(contentTypeWidth + payloadSize, "size of a block"));
    writeField(header, blockHeader::contentType, static_cast<uint16_t>(type));
    return header;
}

size_t openBlock(Bytes& out, ContentType type, uint8_t blockType) {
    const size_t start = out.size();
    // The size written here is provisional and holds until closeBlock replaces it.
    appendPart(out, blockHeaderOf(type, blockType, 0));
    // An offset, not a pointer, so it stays valid when appending reallocates the buffer.
    return start;
}

void closeBlock(Bytes& out, size_t start) {
    const auto size = blockHeader::size.from(start);
    // Counts from behind the size field: for a block opened at 100 with 10 payload bytes, 119 -
    // 107 = 12.
    writeField(out, size, narrow<uint32_t>(out.size() - size.end(), "size of a block"));
}

}  // namespace quorvel::ptx::format
