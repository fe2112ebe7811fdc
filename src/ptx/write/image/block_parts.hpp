#pragma once

#include "ptx/format/block_builder.hpp"

// Parts that the blocks written in code are made of, beyond those of the format.

namespace quorvel::ptx::write {

/// A block of a content type that has no name, because no reader or writer looks for it.
template <typename... Parts>
Bytes unnamedBlock(uint16_t code, uint8_t blockType, const Parts&... parts) {
    return format::block(format::ContentType{code}, blockType, parts...);
}

/// The parts, `count` times over.
template <typename... Parts>
Bytes repeated(size_t count, const Parts&... parts) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) format::appendParts(out, parts...);
    return out;
}

/// An offset that `here` noted in a block, counted from the block's payload instead.
constexpr size_t inPayload(size_t fromBlockStart) { return fromBlockStart - format::blockHeader::length; }

/// A generated block with where it holds the fields that a build changes.
template <typename Fields>
struct GeneratedBlock {
    Bytes bytes;
    Fields fields;
};

/// A run of switches that are all on.
constexpr format::Filler switchesOn(size_t count) { return format::filled(count, 1); }

/// A run of fields that select nothing.
constexpr format::Filler unset(size_t count) { return format::filled(count, 0xFF); }

}  // namespace quorvel::ptx::write
