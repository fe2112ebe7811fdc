/*
 * Takes the excess off the size fields of the strip list and of each last child that shares its
 * end, going from the outside in.
 */
#include "ptx/write/session/size_repair.hpp"

#include "ptx/format/container.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint32_t excess = blockHeader::size.end();

std::optional<Block> childEndingWith(const Block& parent) {
    for (const Block& child : parent.type == ContentType::channelStripList ? parent.items() : parent.children()) {
        if (child.end() == parent.end()) return child;
    }
    return std::nullopt;
}

}  // namespace

void repairOversizedBlocks(Bytes& image) {
    auto block = findBlock(image, ContentType::channelStripList);
    // Acts only if no block starts at the claimed end but one does seven bytes before it, so a
    // list of the right size stays unchanged.
    if (!block || blockAt(image, block->end()) || !blockAt(image, block->end() - excess)) return;
    for (; block; block = childEndingWith(*block)) {
        const auto size = blockHeader::size.from(block->offset);
        writeField(image, size, *readField(image, size) - excess);
    }
}

}  // namespace quorvel::ptx::write
