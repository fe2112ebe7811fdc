/*
 * Builds display mode blocks by nesting a base block before the mode's own bytes, and automation
 * rows that carry the given mode bytes twice.
 */
#include "ptx/write/strips/display_mode.hpp"

#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

Bytes displayMode(ContentType type, uint8_t blockType, ByteView value) {
    return block(type, blockType, block(ContentType::displayModeBase, 1), value);
}

}  // namespace

Bytes audioDisplayMode(uint8_t mode) { return displayMode(ContentType::audioDisplayMode, 1, u8(mode)); }
Bytes videoDisplayMode(uint8_t mode) { return displayMode(ContentType::videoDisplayMode, 1, u8(mode)); }
Bytes midiDisplayMode(uint8_t mode) { return displayMode(ContentType::midiDisplayMode, 2, raw(mode, mode)); }
Bytes volumeDisplayMode() { return displayMode(ContentType::laneDisplayMode, 1, u32(1)); }

Bytes automationRow(ByteView mode, uint8_t blockType) {
    // Block types from 4 on end with one more zero byte: type 3 adds none, type 4 adds one.
    const size_t addedInVersion4 = blockType >= 4 ? 1 : 0;
    return block(ContentType::automationRow, blockType, u8(0), mode, i16(-1), u16(0), i16(-1), u32(0), i32(-1), mode,
                 zeros(addedInVersion4));
}

}  // namespace quorvel::ptx::write
