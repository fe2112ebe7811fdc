#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx {

void appendPart(Bytes& out, TextPart part) {
    appendParts(out, u32(std::ssize(part.text), "length of a text"), asBytes(part.text));
}

void appendPart(Bytes& out, const MarkedIdentifier& part) { appendParts(out, identifierMark, part.identifier); }

void appendPart(Bytes& out, const std::vector<Bytes>& parts) {
    for (const Bytes& part : parts) append(out, part);
}

size_t openBlock(Bytes& out, ContentType type, uint8_t blockType) {
    const size_t start = out.size();
    appendZeros(out, blockHeader::length);
    writeField(out, blockHeader::marker.from(start), blockMarkerByte);
    writeField(out, blockHeader::blockType.from(start), blockType);
    writeField(out, blockHeader::contentType.from(start), static_cast<uint16_t>(type));
    return start;
}

void closeBlock(Bytes& out, size_t start) {
    const auto size = blockHeader::size.from(start);
    writeField(out, size, narrow<uint32_t>(out.size() - size.end(), "size of a block"));
}

}  // namespace quorvel::ptx
