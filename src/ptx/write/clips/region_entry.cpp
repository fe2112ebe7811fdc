/*
 * Works out how few bytes a number needs and writes just those, and appends region entries.
 */
#include "ptx/write/clips/region_entry.hpp"

#include <algorithm>

namespace quorvel::ptx {

size_t SizedValue::width() const {
    // 65535 gives two bytes and 65536 three; 0 has no bits, so it takes only leastWidth bytes.
    const size_t bits = std::bit_width(static_cast<uint64_t>(narrow<Uint40>(value, "length or position")));
    return std::max(leastWidth, (bits + 7) / 8);
}

void writePart(Bytes& out, size_t& at, const SizedValue& part) {
    writePart(out, at, ByteView(i64(part.value)).first(part.width()));
}

void appendRegionEntry(Bytes& out, const RegionEntry& region) {
    withRegionEntry(region, [&](const auto& entry) { appendPart(out, entry); });
}

}  // namespace quorvel::ptx
