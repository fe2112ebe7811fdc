/*
 * Decodes a registry payload into entries, each a path of elements followed by items that hold
 * lists of u32 offsets. A fresh reader starts where the last whole entry ended, and one forward
 * cursor runs through its path and then its items. The first entry that does not parse stops the
 * walk, and what was read before it is kept.
 */
#include "ptx/format/registry.hpp"

namespace quorvel::ptx::format {
namespace {

/// Reads one entry from the front of what is left; nothing when it does not keep the grammar.
class EntryReader {
public:
    EntryReader(ByteView payload, size_t from) : payload_(payload), offset_(from) {}

    std::optional<RegistryEntry> entry() {
        RegistryEntry result;
        uint32_t depth = 0;
        // A path has at least one element, so a depth of 0 rejects the entry.
        if (!next(depth) || depth == 0) return std::nullopt;
        for (; depth > 0; --depth) {
            RegistryPathElement element;
            uint16_t type = 0;
            uint8_t isList = 0;
            if (!next(type) || !next(element.parentOffset) || !next(isList) || !next(element.index))
                return std::nullopt;
            element.type = ContentType{type};
            element.isList = isList != 0;
            result.path.push_back(element);
        }
        uint32_t count = 0;
        if (!next(count)) return std::nullopt;
        // Nothing is reserved from the stated count: an oversized one fails once the payload runs
        // out.
        for (; count > 0; --count) {
            auto offsets = item();
            if (!offsets) return std::nullopt;
            result.items.push_back(std::move(*offsets));
        }
        return result;
    }

    size_t offset() const { return offset_; }

private:
    // The width read is that of the destination's type, so retyping a path element's field shifts
    // all that follows. The cursor stays put on failure.
    template <typename T>
    bool next(T& value) {
        const auto read = readLE<T>(payload_, offset_);
        if (!read) return false;
        value = *read;
        offset_ += sizeof(T);
        return true;
    }

    std::optional<std::vector<uint32_t>> item() {
        uint8_t mark = 0;
        uint16_t length = 0;
        uint16_t count = 0;
        // The length is in bytes and must match the count: 3 offsets need 12. The product is wider
        // than the u16 length, so a count of 16384 (65536 bytes) cannot wrap round to match.
        if (!next(mark) || mark != registryItem::mark || !next(length) || !next(count) ||
            length != count * sizeof(uint32_t) || payload_.size() - offset_ < length + registryItem::padding) {
            return std::nullopt;
        }
        std::vector<uint32_t> offsets(count);
        // The check above has covered these bytes and the padding, so the results need no test.
        for (uint32_t& each : offsets) next(each);
        offset_ += registryItem::padding;
        return offsets;
    }

    ByteView payload_;
    size_t offset_ = 0;
};

}  // namespace

RegistryEntries readRegistryEntries(ByteView payload) {
    RegistryEntries read;
    const auto count = readField(payload, listCount);
    if (!count) return read;
    read.stated = *count;
    read.end = listCount.end();
    // Runs to the payload's end, not to the stated count, so surplus entries are read too.
    while (read.end < payload.size()) {
        EntryReader reader(payload, read.end);
        auto entry = reader.entry();
        // `end` still marks the start of the entry that failed, since only the reader's own cursor
        // moved into it.
        if (!entry) break;
        read.entries.push_back(std::move(*entry));
        read.end = reader.offset();
    }
    read.isWhole = read.entries.size() == read.stated && read.end == payload.size();
    return read;
}

}  // namespace quorvel::ptx::format
