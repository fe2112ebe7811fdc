/*
 * Takes the lists of path definitions and I/O entries out of an image as copied blocks, lets them
 * be changed, and writes both back. The counts are derived from the vectors on writing, so a
 * caller only has to add or remove blocks. What follows the definitions is carried over untouched,
 * while the second copy of the entries is made anew from the first.
 */
#include "ptx/write/io/io_setup.hpp"

#include <algorithm>

#include "ptx/write/image/image_edits.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// Reads the blocks that the list's first count covers, and returns where they end.
size_t readCountedBlocks(const Block& list, std::vector<PathBlock>& blocks) {
    size_t end = listCount.end();
    for (const Block& item : list.items()) {
        // The I/O list repeats its entries behind the first copy, so reading stops at the count
        // and not at the last block. `blocks` has to come in empty, as its size is the counter.
        if (blocks.size() == list.read(listCount)) break;
        blocks.push_back({toBytes(item.bytes())});
        end = list.endOf(item);
    }
    return end;
}

Bytes counted(const std::vector<PathBlock>& blocks) {
    Bytes list = concat(u32(std::ssize(blocks)));
    for (const PathBlock& each : blocks) append(list, each.bytes);
    return list;
}

}  // namespace

bool PathBlock::is(IOEntryKind kind) const {
    // The offsets of fields count from the payload, but `bytes` begins with the block's header.
    return readField(bytes, ioEntry::kind.from(blockHeader::length)) == static_cast<uint8_t>(kind);
}

// A view into `bytes`, empty if no name can be read.
std::string_view PathBlock::name() const {
    return readText(bytes, blockHeader::length + ioEntry::name).value_or(StoredText{}).text;
}

IOSetup IOSetup::of(ByteView image) {
    IOSetup setup;
    const Block definitions = requireBlock(image, ContentType::pathDefinitions);
    const size_t end = readCountedBlocks(definitions, setup.definitions);
    setup.definitionsTail = toBytes(clampedSlice(definitions.payload, end));
    readCountedBlocks(requireBlock(image, ContentType::ioList), setup.entries);
    return setup;
}

void IOSetup::insertEntries(IOEntryKind kind, std::span<const std::string_view> names,
                            const std::vector<PathBlock>& more) {
    const auto anchor = std::find_if(entries.rbegin(), entries.rend(), [&](const PathBlock& entry) {
        return entry.is(kind) && isOneOf(entry.name(), names);
    });
    // The base of a reverse iterator is the place behind its element: a match on b in a, b, c
    // inserts in front of c.
    if (anchor != entries.rend()) entries.insert(anchor.base(), more.begin(), more.end());
}

Bytes IOSetup::definitionsBlock() const {
    return block(ContentType::pathDefinitions, 2, counted(definitions), definitionsTail);
}

Bytes IOSetup::entriesBlock() const {
    const Bytes section = concat(counted(entries), u32(0));
    return block(ContentType::ioList, 3, section, section);
}

void IOSetup::storeIn(Bytes& image) const {
    // Both blocks are located in the unchanged image and replaced together, since replacing one
    // can move the other.
    ImageEdits edits;
    edits.replace(requireBlock(image, ContentType::pathDefinitions), definitionsBlock());
    edits.replace(requireBlock(image, ContentType::ioList), entriesBlock());
    edits.applyTo(image);
}

}  // namespace quorvel::ptx::write
