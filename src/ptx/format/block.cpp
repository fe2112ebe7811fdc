#include "ptx/format/block.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvel::ptx::format {
namespace {

static_assert(blockTypeLimit <= UINT8_MAX + 1, "A block's version is below 256.");

/// The kinds of block, by version and content type, that stand whole in an image. An image holds few kinds and many
/// blocks, and each block notes its kind: a bit for each kind that a plausible block can be.
class BlockKinds {
public:
    BlockKinds() : kinds_(size_t{blockTypeLimit} * contentTypeLimit) {}

    /// Of a plausible block.
    void add(uint16_t blockType, ContentType type) { kinds_[kindOf(blockType, type)] = true; }
    bool contains(uint16_t blockType, ContentType type) const {
        const size_t kind = kindOf(blockType, type);
        return kind < kinds_.size() && kinds_[kind];
    }

private:
    static size_t kindOf(uint16_t blockType, ContentType type) {
        return size_t{blockType} * contentTypeLimit + static_cast<uint16_t>(type);
    }

    std::vector<bool> kinds_;
};

/// The little-endian value that starts at `at`, whose bytes the caller has seen are there.
template <typename T>
T readInPlace(const uint8_t* at) {
    T value{};
    std::memcpy(&value, at, sizeof(T));
    return value;
}

/// What the header of a block says of it.
struct Header {
    uint16_t blockType = 0;
    ContentType type{};
    size_t payloadSize = 0;
};

/// Reads the header at `offset` in place, where a whole block stands there: its version below 256 and its payload
/// inside `data`. Every block of a session passes through here, so no block is made of a mere candidate.
inline bool readHeader(ByteView data, size_t offset, Header& header) {
    if (offset >= data.size() || data.size() - offset < blockHeader::length) return false;
    const uint8_t* const at = data.data() + offset;
    if (at[blockHeader::marker.offset] != blockMarkerByte) return false;
    header.blockType = readInPlace<uint16_t>(at + blockHeader::blockType.offset);
    const uint32_t size = readInPlace<uint32_t>(at + blockHeader::size.offset);
    if (header.blockType > UINT8_MAX || size < sizeof(ContentType)) return false;
    header.payloadSize = size_t{size} - sizeof(ContentType);
    header.type = ContentType{readInPlace<uint16_t>(at + blockHeader::contentType.offset)};
    return header.payloadSize <= data.size() - offset - blockHeader::length;
}

/// What `blockAt` finds, here where each walk over the children of a block can have it in line.
inline std::optional<Block> headerBlockAt(ByteView data, size_t offset) {
    Header header;
    if (!readHeader(data, offset, header)) return std::nullopt;
    return Block{offset, header.blockType, header.type, data.subspan(offset + blockHeader::length, header.payloadSize)};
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
    // of recursion, which a file could nest deeper than any stack. A payload too short for a header holds no child
    // and is not walked.
    struct Stretch {
        ByteView data;
        size_t base = 0;
        size_t from = 0;
        std::optional<ContentType> parent;
        size_t parentOffset = 0;
    };
    // A damaged file can spell a header at nearly every byte; those beyond this many are not looked at.
    constexpr size_t mostCandidates = 4096;
    std::vector<BlockOverrun> found;
    std::vector<uint16_t> foundVersions;
    // Plain bytes spell a header by chance now and then, and one of those mostly states a size beyond its parent. A
    // block of a kind that stands whole elsewhere in the image is taken for a damaged one.
    BlockKinds wholeKinds;
    std::vector<Stretch> walks{{image, 0, from}};
    while (!walks.empty()) {
        Stretch& stretch = walks.back();
        const uint8_t* const bytes = stretch.data.data();
        const size_t size = stretch.data.size();
        // Blocks mostly follow one another, so the next marker is looked for only when it is not where the walk stands.
        size_t at = stretch.from;
        if (at < size && bytes[at] != blockMarkerByte) {
            const void* const marker = std::memchr(bytes + at, blockMarkerByte, size - at);
            at = marker ? static_cast<size_t>(static_cast<const uint8_t*>(marker) - bytes) : size;
        }
        if (size - at < blockHeader::length) {
            walks.pop_back();
            continue;
        }
        stretch.from = at + 1;
        const uint16_t blockType = readInPlace<uint16_t>(bytes + at + blockHeader::blockType.offset);
        const size_t claimed = readInPlace<uint32_t>(bytes + at + blockHeader::size.offset);
        const ContentType type{readInPlace<uint16_t>(bytes + at + blockHeader::contentType.offset)};
        const size_t room = size - at - blockHeader::length + sizeof(ContentType);
        if (!isPlausible(blockType, type) || claimed < sizeof(ContentType)) continue;
        if (claimed > room) {
            if (claimed > room + tolerance && found.size() < mostCandidates) {
                found.push_back({.offset = stretch.base + at,
                                 .type = type,
                                 .parent = stretch.parent,
                                 .parentOffset = stretch.parentOffset,
                                 .claimedSize = claimed,
                                 .room = room});
                foundVersions.push_back(blockType);
            }
            continue;
        }
        // The header has been read and the payload fits its parent: the block stands whole.
        wholeKinds.add(blockType, type);
        const size_t payloadSize = claimed - sizeof(ContentType);
        stretch.from = at + blockHeader::length + payloadSize;
        if (payloadSize >= blockHeader::length) {
            const size_t base = stretch.base;
            walks.push_back({stretch.data.subspan(at + blockHeader::length, payloadSize),
                             base + at + blockHeader::length, 0, type, base + at});
        }
    }
    std::vector<BlockOverrun> damaged;
    for (size_t index = 0; index < found.size(); ++index) {
        if (wholeKinds.contains(foundVersions[index], found[index].type)) damaged.push_back(found[index]);
    }
    std::ranges::sort(damaged, {}, &BlockOverrun::offset);
    return damaged;
}

std::optional<Block> Block::childAt(size_t at) const {
    auto found = headerBlockAt(payload, at);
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
    const uint8_t* const bytes = data_.data();
    const size_t size = data_.size();
    // Blocks mostly follow one another with nothing between, so the next marker is looked for only when it is not
    // where the walk stands.
    while (from < size) {
        if (bytes[from] != blockMarkerByte) {
            const void* found = std::memchr(bytes + from, blockMarkerByte, size - from);
            if (!found) break;
            from = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
        }
        Header header;
        if (!readHeader(data_, from, header) || !isPlausible(header.blockType, header.type)) {
            ++from;
        } else if (wanted_ && header.type != *wanted_) {
            from += blockHeader::length + header.payloadSize;
        } else {
            current_ = Block{base_ + from, header.blockType, header.type,
                             data_.subspan(from + blockHeader::length, header.payloadSize)};
            return;
        }
    }
    current_.reset();
}

}  // namespace quorvel::ptx::format
