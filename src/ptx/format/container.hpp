#pragma once

#include "ptx/format/block.hpp"

namespace quorvel::ptx::format {

/// The 31 bytes that open a session file.
namespace fileHeader {
constexpr std::string_view signature =
    "\x03"
    "0010111100101011";
/// How the file is scrambled: 5 in a .ptx. The older formats open with the same signature and scramble otherwise.
constexpr Field<uint8_t> scramblingScheme{18};
constexpr uint8_t ptxScramblingScheme = 5;
constexpr Field<uint8_t> seed{19};
constexpr Field<uint32_t> registryOffset{27};
constexpr size_t length = registryOffset.end();
}  // namespace fileHeader

/// Whether the bytes begin with a whole file header. The header is never scrambled.
bool hasSessionSignature(ByteView file);

/// Whether the header names the scrambling of a .ptx, which that of an older format's session given a .ptx name
/// does not.
bool hasPTXScrambling(ByteView file);

/// Applies the format's scrambling with the seed in the header; applied again, it removes it.
void toggleScrambling(MutableByteView file);

/// The blocks that follow the header of an unscrambled image.
inline ChildBlocks topLevelBlocks(ByteView image) { return {image, 0, fileHeader::length}; }

/// The first top-level block of a type.
inline std::optional<Block> findBlock(ByteView image, ContentType type) {
    return ChildBlocks(image, 0, fileHeader::length, type).first();
}

}  // namespace quorvel::ptx::format
