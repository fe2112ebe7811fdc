#include "ptx/write/image/registry.hpp"

#include <algorithm>

#include "ptx/format/block_builder.hpp"
#include "ptx/format/container.hpp"
#include "support/error.hpp"

namespace quorvel::ptx::write::PTXRegistry {

using namespace format;

namespace {

constexpr uint8_t registryBlockType = 2;
constexpr uint8_t itemMark = 1;
constexpr size_t itemPadding = 6;

/// Reads the registry's payload from front to back.
class EntryReader {
public:
    explicit EntryReader(ByteView payload) : payload_(payload) {}

    std::vector<Entry> entries() {
        std::vector<Entry> result;
        for (auto count = next<uint32_t>(); count > 0; --count) result.push_back(entry());
        return result;
    }

private:
    static void expect(bool condition) {
        if (!condition) throw Error("The session's registry is malformed");
    }

    template <typename T>
    T next() {
        const auto value = readLE<T>(payload_, offset_);
        expect(value.has_value());
        offset_ += sizeof(T);
        return *value;
    }

    Entry entry() {
        Entry result;
        for (auto depth = next<uint32_t>(); depth > 0; --depth) {
            result.path.push_back(
                {ContentType{next<uint16_t>()}, next<uint32_t>(), next<uint8_t>() != 0, next<uint32_t>()});
        }
        expect(!result.path.empty());
        for (auto count = next<uint32_t>(); count > 0; --count) result.items.push_back(item());
        return result;
    }

    std::vector<uint32_t> item() {
        expect(next<uint8_t>() == itemMark);
        const size_t length = next<uint16_t>();
        std::vector<uint32_t> offsets(next<uint16_t>());
        expect(length == offsets.size() * sizeof(uint32_t));
        for (uint32_t& offset : offsets) offset = next<uint32_t>();
        offset_ += itemPadding;
        return offsets;
    }

    ByteView payload_;
    size_t offset_ = 0;
};

void appendEntry(Bytes& out, const Entry& entry) {
    appendParts(out, u32(std::ssize(entry.path)));
    for (const PathElement& element : entry.path) {
        appendParts(out, u16(static_cast<uint16_t>(element.type)), u32(element.parentOffset), u8(element.isList),
                    u32(element.index));
    }
    appendParts(out, u32(std::ssize(entry.items)));
    for (const auto& item : entry.items) {
        appendParts(out, u8(itemMark), u16(std::ssize(item) * Stored<uint32_t>::width, "length of the track index"),
                    u16(std::ssize(item)));
        for (const uint32_t offset : item) appendParts(out, u32(offset));
        appendParts(out, zeros(itemPadding));
    }
}

}  // namespace

std::vector<Entry> parseEntries(const Block& registry) { return EntryReader(registry.payload).entries(); }

void applyInsertions(std::vector<Entry>& entries, std::vector<Insertion> insertions) {
    std::ranges::sort(insertions, {}, &Insertion::position);
    int64_t total = 0;
    for (Insertion& insertion : insertions) insertion.length = total += insertion.length;

    const auto move = [&](uint32_t& offset) {
        const auto behind = std::ranges::upper_bound(insertions, size_t{offset}, {}, &Insertion::position);
        if (offset == noParent || behind == insertions.begin()) return;
        offset = narrow<uint32_t>(offset + std::prev(behind)->length, "size of the session");
    };
    for (Entry& entry : entries) {
        for (PathElement& element : entry.path) move(element.parentOffset);
        for (auto& item : entry.items) std::ranges::for_each(item, move);
    }
}

void appendEntries(Bytes& image, const std::vector<Entry>& entries) {
    const size_t start = openBlock(image, ContentType::registry, registryBlockType);
    appendParts(image, u32(std::ssize(entries)));
    for (const Entry& entry : entries) appendEntry(image, entry);
    closeBlock(image, start);
    writeField(image, fileHeader::registryOffset, narrow<uint32_t>(start, "size of the session"));
}

}  // namespace quorvel::ptx::write::PTXRegistry
