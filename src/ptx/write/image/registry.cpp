/*
 * Reads a session's registry into entries, shifts the offsets in them when the image changes
 * length, and writes them back as a new block. The shift has to come before the writing, since
 * appendEntries stores the offsets as they stand. It covers both the parents named in the paths
 * and the blocks named in the items.
 */
#include "ptx/write/image/registry.hpp"

#include <algorithm>

#include "ptx/format/block_builder.hpp"
#include "ptx/format/container.hpp"
#include "support/error.hpp"

namespace quorvel::ptx::write::PTXRegistry {

using namespace format;

namespace {

constexpr uint8_t registryBlockType = 2;

void appendEntry(Bytes& out, const Entry& entry) {
    appendParts(out, u32(std::ssize(entry.path)));
    for (const PathElement& element : entry.path) {
        appendParts(out, u16(static_cast<uint16_t>(element.type)), u32(element.parentOffset), u8(element.isList),
                    u32(element.index));
    }
    appendParts(out, u32(std::ssize(entry.items)));
    for (const auto& item : entry.items) {
        // An item states the size of its index twice, first in bytes and then in offsets: three
        // offsets give 12 and 3.
        appendParts(out, u8(registryItem::mark),
                    u16(std::ssize(item) * Stored<uint32_t>::width, "length of the track index"),
                    u16(std::ssize(item)));
        for (const uint32_t offset : item) appendParts(out, u32(offset));
        appendParts(out, zeros(registryItem::padding));
    }
}

}  // namespace

std::vector<Entry> parseEntries(const Block& registry) {
    RegistryEntries read = readRegistryEntries(registry.payload);
    // Fewer entries than the block states is an error, while entries beyond that number are
    // dropped.
    if (read.entries.size() < read.stated) throw Error("The session's registry is malformed");
    read.entries.resize(read.stated);
    return std::move(read.entries);
}

void applyInsertions(std::vector<Entry>& entries, std::vector<Insertion> insertions) {
    std::ranges::sort(insertions, {}, &Insertion::position);
    int64_t total = 0;
    // Each length becomes the sum so far, so one lookup gives the whole shift: +8 at 100 and -4 at
    // 200 become 8 and 4, which moves 150 to 158 and 200 to 204.
    for (Insertion& insertion : insertions) insertion.length = total += insertion.length;

    const auto move = [&](uint32_t& offset) {
        const auto behind = std::ranges::upper_bound(insertions, size_t{offset}, {}, &Insertion::position);
        // The mark for a top-level block is no offset and must stay as it is.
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
