#include "ptx/format/block.hpp"

#include <algorithm>
#include <unordered_set>

namespace quorvel::ptx::format {
namespace {

/// The kinds of block, by version and content type, that stand whole in an image. An image holds few kinds and many
/// blocks, and each block looks its kind up.
class BlockKinds {
public:
    void add(uint16_t blockType, ContentType type) { kinds_.insert(kindOf(blockType, type)); }
    bool contains(uint16_t blockType, ContentType type) const { return kinds_.contains(kindOf(blockType, type)); }

private:
    static uint32_t kindOf(uint16_t blockType, ContentType type) {
        return uint32_t{blockType} << 16U | static_cast<uint16_t>(type);
    }

    std::unordered_set<uint32_t> kinds_;
};

/// What `blockAt` finds, here where each walk over the children of a block can have it in line.
inline std::optional<Block> headerBlockAt(ByteView data, size_t offset) {
    const auto header = slice(data, offset, blockHeader::length);
    if (!header || readField(*header, blockHeader::marker) != blockMarkerByte) return std::nullopt;
    const uint16_t blockType = *readField(*header, blockHeader::blockType);
    const size_t size = *readField(*header, blockHeader::size);
    if (blockType > UINT8_MAX || size < sizeof(ContentType)) return std::nullopt;
    const auto payload = slice(data, offset + blockHeader::length, size - sizeof(ContentType));
    if (!payload) return std::nullopt;
    return Block{offset, blockType, ContentType{*readField(*header, blockHeader::contentType)}, *payload};
}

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

std::optional<Block> blockAt(ByteView data, size_t offset) { return headerBlockAt(data, offset); }

std::vector<BlockOverrun> findBlockOverruns(ByteView image, size_t from, size_t tolerance) {
    // The blocks whose children are being walked, innermost last, each with where its walk goes on: a list in place
    // of recursion, which a file could nest deeper than any stack.
    struct Stretch {
        ByteView data;
        size_t base = 0;
        size_t from = 0;
        std::optional<Block> parent;
    };
    // A damaged file can spell a header at nearly every byte; those beyond this many are not looked at.
    constexpr size_t mostCandidates = 4096;
    std::vector<BlockOverrun> found;
    std::vector<uint16_t> foundVersions;
    // Plain bytes spell a header by chance now and then, and one of those mostly states a size beyond its parent. A
    // block of a kind that stands whole elsewhere in the image is taken for a damaged one.
    BlockKinds wholeKinds;
    std::vector<Stretch> walks{{image, 0, from, std::nullopt}};
    while (!walks.empty()) {
        Stretch& stretch = walks.back();
        const std::string_view bytes = asText(stretch.data);
        const size_t at = bytes.find(char{blockMarkerByte}, stretch.from);
        const auto header = at == std::string_view::npos ? std::nullopt : slice(stretch.data, at, blockHeader::length);
        if (!header) {
            walks.pop_back();
            continue;
        }
        stretch.from = at + 1;
        const Block stated{.offset = at,
                           .blockType = *readField(*header, blockHeader::blockType),
                           .type = ContentType{*readField(*header, blockHeader::contentType)}};
        const size_t size = *readField(*header, blockHeader::size);
        const size_t room = stretch.data.size() - at - blockHeader::length + sizeof(ContentType);
        if (!isPlausible(stated) || size < sizeof(ContentType)) continue;
        if (size > room) {
            if (size > room + tolerance && found.size() < mostCandidates) {
                found.push_back({.offset = stretch.base + at,
                                 .type = stated.type,
                                 .parent = stretch.parent ? std::optional(stretch.parent->type) : std::nullopt,
                                 .parentOffset = stretch.parent ? stretch.parent->offset : 0,
                                 .claimedSize = size,
                                 .room = room});
                foundVersions.push_back(stated.blockType);
            }
            continue;
        }
        // The header has been read and the payload fits its parent: the block stands whole.
        const Block block{stated.offset, stated.blockType, stated.type,
                          stretch.data.subspan(at + blockHeader::length, size - sizeof(ContentType))};
        wholeKinds.add(block.blockType, block.type);
        stretch.from = block.end();
        const size_t base = stretch.base;
        walks.push_back({block.payload, base + block.payloadOffset(), 0,
                         Block{base + at, block.blockType, block.type, block.payload}});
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
    // Blocks mostly follow one another with nothing between, so the next marker is looked for only when it is not
    // where the walk stands.
    while (from < bytes.size()) {
        if (bytes[from] != char{blockMarkerByte} && (from = bytes.find(char{blockMarkerByte}, from)) == bytes.npos) {
            break;
        }
        current_ = headerBlockAt(data_, from);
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
