#include "ptx/format/block.hpp"

#include <algorithm>

namespace quorvel::ptx::format {
namespace {

/// Plain bytes can spell a block's header by chance. No real block has a version or a content type beyond these.
bool isPlausible(const Block& block) {
    const auto code = static_cast<uint16_t>(block.type);
    return block.blockType > 0 && block.blockType < 64 && code > 0 && code < 0x5000;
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
