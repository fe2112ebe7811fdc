/*
 * Builds the small byte pieces that larger session blocks are put together from: empty lists,
 * padded blocks, reversed codes and window frames.
 */
#include "ptx/write/templates/template_parts.hpp"

#include <algorithm>

namespace quorvel::ptx::write {
using namespace format;

Bytes emptyList(ContentType type, uint8_t blockType) { return block(type, blockType, u32(0)); }

Bytes paddedTo(size_t span, Bytes block) {
    // Taking the larger of the two sizes means a block already longer than `span` is not cut.
    block.resize(std::max(span, block.size()));
    closeBlock(block, 0);
    return block;
}

Bytes fourCharacterCode(std::string_view code) { return {code.rbegin(), code.rend()}; }

Bytes windowFrame(const WindowFrame& frame) {
    return unnamedBlock(0x2011, 2, i32(frame.left), i32(frame.top), i32(frame.width), i32(frame.height),
                        raw(frame.isOpen, frame.wasPlaced, 0));
}

}  // namespace quorvel::ptx::write
