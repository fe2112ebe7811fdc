/*
 * Builds the block that holds a session's path, first split into folders and file name and then
 * whole, along with empty Session Info fields and identifiers.
 */
#include "ptx/write/templates/self_path_block.hpp"

#include "platform/random.hpp"
#include "ptx/format/block_builder.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint8_t selfPathBlockType = 13;
constexpr Identifier sessionInfoIdentifier{0x4E, 0x1B, 0xA9, 0xE5, 0x73, 0xC2, 0x9D, 0x1C};
constexpr auto selfPathClosingFlags = raw(1, 1, 3, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1);

/// The five labelled fields of the Session Info window, all of them empty.
Bytes sessionInfoFields() {
    // Five initializers for ten strings leave the last five empty, and those are the values.
    const std::string labelsThenValues[10]{"Info #1", "Info #2", "Info #3", "Info #4", "Info #5"};
    return textList(labelsThenValues);
}

}  // namespace

Bytes textList(std::span<const std::string> texts) {
    Bytes list = concat(u32(std::ssize(texts)));
    for (const std::string& each : texts) appendPart(list, text(each));
    return list;
}

Bytes selfPathBlock(std::span<const std::string> components) {
    // Called twice below, so each of the two places gets its own random bytes.
    const auto freshIdentifier = [] { return concat(u32(0), marked(randomBytes<sizeof(Identifier)>())); };
    // For A, B, C.ptx this writes the list A, B, then C.ptx, then the list of all three. An empty
    // span would break first() and back().
    return block(ContentType::sessionPath, selfPathBlockType, u32(0), marked(sessionInfoIdentifier), u16(0),
                 sessionInfoFields(), u32(0), textList(components.first(components.size() - 1)),
                 text(components.back()), freshIdentifier(), textList(components), freshIdentifier(), u32(0),
                 selfPathClosingFlags);
}

}  // namespace quorvel::ptx::write
