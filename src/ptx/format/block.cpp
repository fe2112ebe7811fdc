#include "ptx/format/block.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quorvel::ptx::format {
namespace {

/// Plain bytes can spell a block's header by chance. No real block has a version or a content type beyond these.
bool isPlausible(const Block& block) {
    const auto code = static_cast<uint16_t>(block.type);
    return block.blockType > 0 && block.blockType < 64 && code > 0 && code < 0x5000;
}

/// The kinds of block, by version and content type, that stand whole in an image. An image holds few kinds and many
/// blocks, and each whole block adds its kind: an open table of the kinds' codes, which grows only with a new kind.
class BlockKinds {
public:
    BlockKinds() : slots_(initialSlots) {}

    void add(uint16_t blockType, ContentType type) {
        const uint32_t kind = kindOf(blockType, type);
        if (kind == last_) return;
        last_ = kind;
        uint32_t& slot = slotOf(kind);
        if (slot == kind) return;
        slot = kind;
        if (++count_ * 2 > slots_.size()) grow();
    }

    bool contains(uint16_t blockType, ContentType type) {
        const uint32_t kind = kindOf(blockType, type);
        return kind != 0 && slotOf(kind) == kind;
    }

private:
    static constexpr size_t initialSlots = 1024;

    /// Never 0 for a plausible block, whose version is above 0; 0 marks a free slot.
    static uint32_t kindOf(uint16_t blockType, ContentType type) {
        return uint32_t{blockType} << 16U | static_cast<uint16_t>(type);
    }

    /// The slot that holds the kind, else the free one where it would go.
    uint32_t& slotOf(uint32_t kind) {
        constexpr uint32_t spread = 0x9E3779B1U;
        const size_t mask = slots_.size() - 1;
        for (size_t at = (kind * spread) >> 16U & mask;; at = (at + 1) & mask) {
            if (slots_[at] == kind || slots_[at] == 0) return slots_[at];
        }
    }

    void grow() {
        std::vector<uint32_t> kinds;
        std::ranges::copy_if(slots_, std::back_inserter(kinds), [](uint32_t kind) { return kind != 0; });
        slots_.assign(slots_.size() * 2, 0);
        for (const uint32_t kind : kinds) slotOf(kind) = kind;
    }

    std::vector<uint32_t> slots_;
    size_t count_ = 0;
    uint32_t last_ = 0;
};

}  // namespace

std::optional<StoredText> readText(ByteView data, size_t offset) {
    const auto length = readLE<uint32_t>(data, offset);
    if (!length) return std::nullopt;
    const size_t start = offset + sizeof(uint32_t);
    const auto bytes = slice(data, start, *length);
    if (!bytes) return std::nullopt;
    return StoredText{asText(*bytes), start + *length};
}

std::optional<Identifier> readIdentifier(ByteView data, size_t offset) {
    Identifier identifier{};
    const auto bytes = slice(data, offset, identifier.size());
    if (!bytes) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), identifier.begin());
    return identifier;
}

std::optional<Block> blockAt(ByteView data, size_t offset) {
    const auto header = slice(data, offset, blockHeader::length);
    if (!header || readField(*header, blockHeader::marker) != blockMarkerByte) return std::nullopt;
    const uint16_t blockType = *readField(*header, blockHeader::blockType);
    const size_t size = *readField(*header, blockHeader::size);
    if (blockType > UINT8_MAX || size < sizeof(ContentType)) return std::nullopt;
    const auto payload = slice(data, offset + blockHeader::length, size - sizeof(ContentType));
    if (!payload) return std::nullopt;
    return Block{offset, blockType, ContentType{*readField(*header, blockHeader::contentType)}, *payload};
}

std::vector<BlockOverrun> findBlockOverruns(ByteView image, size_t from, size_t tolerance) {
    // The blocks whose children are being walked, innermost last, each with where its walk goes on: a list in place
    // of recursion, which a file could nest deeper than any stack. Offsets count from the image's start.
    struct Stretch {
        size_t from = 0;
        size_t end = 0;
        size_t parentOffset = 0;
        std::optional<ContentType> parent;
    };
    // A damaged file can spell a header at nearly every byte; those beyond this many are not looked at.
    constexpr size_t mostCandidates = 4096;
    constexpr size_t usualDepth = 64;
    std::vector<BlockOverrun> found;
    std::vector<uint16_t> foundVersions;
    // Plain bytes spell a header by chance now and then, and one of those mostly states a size beyond its parent. A
    // block of a kind that stands whole elsewhere in the image is taken for a damaged one.
    BlockKinds wholeKinds;
    std::vector<Stretch> walks;
    walks.reserve(usualDepth);
    walks.push_back({.from = from, .end = image.size()});
    const uint8_t* const bytes = image.data();
    while (!walks.empty()) {
        Stretch& stretch = walks.back();
        // Mostly a block follows the one before at once, or opens its parent's payload.
        const uint8_t* marker = stretch.from < stretch.end ? bytes + stretch.from : nullptr;
        if (marker && *marker != blockMarkerByte) {
            marker = static_cast<const uint8_t*>(std::memchr(marker, blockMarkerByte, stretch.end - stretch.from));
        }
        const size_t at = marker ? static_cast<size_t>(marker - bytes) : 0;
        if (!marker || stretch.end - at < blockHeader::length) {
            walks.pop_back();
            continue;
        }
        stretch.from = at + 1;
        const ByteView header = image.subspan(at, blockHeader::length);
        const Block stated{.offset = at,
                           .blockType = *readField(header, blockHeader::blockType),
                           .type = ContentType{*readField(header, blockHeader::contentType)}};
        const size_t size = *readField(header, blockHeader::size);
        const size_t room = stretch.end - at - blockHeader::length + sizeof(ContentType);
        if (!isPlausible(stated) || size < sizeof(ContentType)) continue;
        if (size > room) {
            if (size > room + tolerance && found.size() < mostCandidates) {
                found.push_back({.offset = at,
                                 .type = stated.type,
                                 .parent = stretch.parent,
                                 .parentOffset = stretch.parentOffset,
                                 .claimedSize = size,
                                 .room = room});
                foundVersions.push_back(stated.blockType);
            }
            continue;
        }
        // The header has been read and the payload fits its parent: the block stands whole.
        wholeKinds.add(stated.blockType, stated.type);
        const size_t payload = at + blockHeader::length;
        stretch.from = payload + size - sizeof(ContentType);
        walks.push_back({.from = payload, .end = stretch.from, .parentOffset = at, .parent = stated.type});
    }
    std::vector<BlockOverrun> damaged;
    for (size_t index = 0; index < found.size(); ++index) {
        if (wholeKinds.contains(foundVersions[index], found[index].type)) damaged.push_back(found[index]);
    }
    std::ranges::sort(damaged, {}, &BlockOverrun::offset);
    return damaged;
}

std::optional<Block> Block::childAt(size_t at) const {
    auto found = blockAt(payload, at);
    if (found) found->offset += payloadOffset();
    return found;
}

ChildBlocks Block::children(size_t from) const { return {payload, payloadOffset(), from}; }

ChildBlocks Block::children(ContentType wanted, size_t from) const { return {payload, payloadOffset(), from, wanted}; }

std::optional<Block> Block::child(ContentType wanted, size_t from) const { return children(wanted, from).first(); }

ChildBlocks Block::items() const { return children(listCount.end()); }

ChildBlocks Block::items(ContentType wanted) const { return children(wanted, listCount.end()); }

std::vector<Block> ChildBlocks::all() const {
    std::vector<Block> blocks;
    for (const Block& block : *this) blocks.push_back(block);
    return blocks;
}

void ChildBlocks::seek(size_t from) {
    const std::string_view bytes = asText(data_);
    while ((from = bytes.find(char{blockMarkerByte}, from)) != std::string_view::npos) {
        current_ = blockAt(data_, from);
        if (!current_ || !isPlausible(*current_)) {
            ++from;
        } else if (wanted_ && current_->type != *wanted_) {
            from = current_->end();
        } else {
            current_->offset += base_;
            return;
        }
    }
    current_.reset();
}

}  // namespace quorvel::ptx::format
