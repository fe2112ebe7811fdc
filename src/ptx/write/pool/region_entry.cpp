#include "ptx/write/pool/region_entry.hpp"

namespace quorvel::ptx {

void writePart(Bytes& out, size_t& at, const SizedValue& part) {
    writePart(out, at, ByteView(i64(part.value)).first(part.width()));
}

void appendRegionEntry(Bytes& out, const RegionEntry& region) {
    withRegionEntry(region, [&](const auto& entry) { appendPart(out, entry); });
}

}  // namespace quorvel::ptx
