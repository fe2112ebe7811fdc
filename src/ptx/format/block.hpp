#pragma once

#include <array>

#include "ptx/format/content_type.hpp"
#include "support/bytes.hpp"

namespace quorvel::ptx::format {

/// The nine bytes that open a block. Offsets count from its marker.
namespace blockHeader {
constexpr Field<uint8_t> marker{0};
constexpr Field<uint16_t> blockType{1};  ///< A version number, below 256.
constexpr Field<uint32_t> size{3};       ///< Counts the content type and the payload.
constexpr Field<uint16_t> contentType{7};
constexpr size_t length = contentType.end();
}  // namespace blockHeader

/// A list block opens with the number of its children.
constexpr Field<uint32_t> listCount{0};

/// What identifies a track or a path. In the file it stands behind `identifierMark`.
using Identifier = std::array<uint8_t, 8>;
constexpr std::array<uint8_t, 4> identifierMark{0x2A, 0, 0, 0};

/// A position in ticks is stored with this added, so that it can lie before tick 0.
constexpr int64_t tickOrigin = 1'000'000'000'000;

/// A text as the file stores it, behind its u32 length.
struct StoredText {
    std::string_view text;  ///< Not checked to be UTF-8.
    size_t end = 0;         ///< The offset of the first byte behind it.
};

/// The text at `offset`; empty when it is not all there.
std::optional<StoredText> readText(ByteView data, size_t offset);

/// The identifier whose eight bytes stand at `offset`.
std::optional<Identifier> readIdentifier(ByteView data, size_t offset);

class ChildBlocks;

/// One block of an unscrambled session: a view, good until the image changes. Reads count from the payload and stay
/// inside it.
struct Block {
    size_t offset = 0;  ///< Of the marker, in the image.
    uint16_t blockType = 0;
    ContentType type{};
    ByteView payload;

    size_t payloadOffset() const { return offset + blockHeader::length; }
    size_t span() const { return blockHeader::length + payload.size(); }
    size_t end() const { return offset + span(); }

    /// The whole block, header included.
    ByteView bytes() const { return {payload.data() - blockHeader::length, span()}; }

    /// Where in the payload a child starts, and where the first byte behind it lies.
    size_t startOf(const Block& child) const { return child.offset - payloadOffset(); }
    size_t endOf(const Block& child) const { return child.end() - payloadOffset(); }

    template <typename T>
    std::optional<StoredValue<T>> read(Field<T> field) const {
        return readField(payload, field);
    }
    std::optional<StoredText> text(size_t at) const { return readText(payload, at); }

    /// The child whose marker stands exactly at `at`.
    std::optional<Block> childAt(size_t at) const;

    /// The block that opens the payload, whatever version and content type its header states: a block that wraps one
    /// other, such as a placement list or a region, holds it there.
    std::optional<Block> opening() const { return childAt(0); }

    /// The direct children from `from` on, or those of one type. Plain bytes between them are passed over, so `from`
    /// must lie behind any count or text that the payload opens with.
    ChildBlocks children(size_t from = 0) const;
    ChildBlocks children(ContentType wanted, size_t from = 0) const;
    std::optional<Block> child(ContentType wanted, size_t from = 0) const;

    /// The children behind the count of a list.
    ChildBlocks items() const;
    ChildBlocks items(ContentType wanted) const;
};

/// Plain bytes can spell a block's header by chance. No real block has a version or a content type beyond these.
constexpr uint16_t blockTypeLimit = 64;
constexpr uint16_t contentTypeLimit = 0x5000;

/// Whether a block's version and content type are ones that a real block can have.
inline bool isPlausible(uint16_t blockType, ContentType type) {
    const auto code = static_cast<uint16_t>(type);
    return blockType > 0 && blockType < blockTypeLimit && code > 0 && code < contentTypeLimit;
}

inline bool isPlausible(const Block& block) { return isPlausible(block.blockType, block.type); }

/// The block whose marker stands at `offset` and that ends inside `data`.
std::optional<Block> blockAt(ByteView data, size_t offset);

/// A block whose size runs past the block that holds it, or past the image, so that none of it is read as a block.
struct BlockOverrun {
    size_t offset = 0;  ///< Of its marker, in the image.
    ContentType type{};
    std::optional<ContentType> parent;  ///< Empty for a top-level block.
    size_t parentOffset = 0;            ///< Of the parent's marker; 0 for a top-level block.
    size_t claimedSize = 0;             ///< The size that its header states, the content type included.
    size_t room = 0;                    ///< What is left of its parent behind its header.

    bool operator==(const BlockOverrun&) const = default;
};

/// The blocks of an unscrambled image, from `from` on and at every depth, whose sizes run past their parents by
/// more than `tolerance` bytes, in the order of their offsets; of a file damaged all over, the first few thousand.
std::vector<BlockOverrun> findBlockOverruns(ByteView image, size_t from, size_t tolerance);

/// The blocks in a stretch of bytes, found one by one as a loop asks for them, each from the end of the one before.
class ChildBlocks {
public:
    /// `base` is where `data` lies in the image.
    ChildBlocks(ByteView data, size_t base, size_t from, std::optional<ContentType> wanted = {})
        : data_(data), base_(base), wanted_(wanted) {
        seek(from);
    }

    ChildBlocks begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    bool operator==(std::default_sentinel_t) const { return !current_; }
    const Block& operator*() const { return *current_; }
    ChildBlocks& operator++() {
        seek(current_->end() - base_);
        return *this;
    }

    std::optional<Block> first() const { return current_; }
    std::vector<Block> all() const;

private:
    void seek(size_t from);

    ByteView data_;
    size_t base_;
    std::optional<ContentType> wanted_;
    std::optional<Block> current_;
};

}  // namespace quorvel::ptx::format
