/*
 * Writes a region's variable-width numbers and its opening block, and wraps its events and an
 * empty text list into a clip chunk.
 */
#include "ptx/write/pool/region_entry.hpp"

namespace quorvel::ptx::write {
using namespace format;

void writePart(Bytes& out, size_t& at, const SizedValue& part) {
    // A zero without a least width has width 0 and writes nothing.
    format::writePart(out, at, ByteView(i64(part.value())).first(part.width()));
}

void appendRegionEntry(Bytes& out, const RegionEntry& region) {
    withRegionEntry(region, [&](const auto& entry) { appendPart(out, entry); });
}

Bytes makeClipChunk(const Bytes& events, const Identifier& identifier) {
    const Bytes noTextEvents = chunk("MdES", 1, chunk("MdTEL", 1, u32(0)));
    return chunk("MdChun", 1, events, noTextEvents, u32(0), marked(identifier), u8(1));
}

}  // namespace quorvel::ptx::write
