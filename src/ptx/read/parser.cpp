#include "ptx/read/parser.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "ptx/format/container.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr uint16_t olderTrackEntryType = 2;

/// In a session that this program wrote, the last child of a list can reach this far beyond the list.
constexpr size_t listOverrun = 7;

}  // namespace

PTXParser::PTXParser(ByteView image) : PTXParser(UnclearedBytes(image.begin(), image.end())) {}

PTXParser::PTXParser(UnclearedBytes image) : data_(std::move(image)) {
    for (const Block& block : topLevelBlocks(data_)) blocks_.try_emplace(block.type, block);

    const auto trackList = find(ContentType::trackList);
    const auto entry = trackList ? trackList->child(ContentType::trackEntry) : std::nullopt;
    isOlderLayout_ = entry && entry->blockType == olderTrackEntryType;
}

PTXParser PTXParser::open(const std::string& path) {
    UnclearedBytes image = readUnclearedFile(path);
    toggleScrambling(image);
    return PTXParser(std::move(image));
}

std::optional<Block> PTXParser::find(ContentType type) const {
    const Block* block = findValue(blocks_, type);
    return block ? std::optional(*block) : std::nullopt;
}

std::vector<Block> PTXParser::items(ContentType list, ContentType item) const {
    const auto block = find(list);
    if (!block) return {};
    const ByteView payload = clampedSlice(data_, block->payloadOffset(), block->payload.size() + listOverrun);
    std::vector<Block> items;
    // The count that the list states, where its bytes can hold that many headers.
    items.reserve(std::min<size_t>(block->read(listCount).value_or(0), payload.size() / blockHeader::length));
    for (const Block& each : ChildBlocks(payload, block->payloadOffset(), listCount.end(), item)) items.push_back(each);
    return items;
}

std::vector<BlockOverrun> PTXParser::overruns() const {
    return findBlockOverruns(data_, fileHeader::length, listOverrun);
}

std::vector<StructureFault> PTXParser::structureFaults() const {
    return findStructureFaults(data_, fileHeader::length, listOverrun);
}

bool PTXParser::isComplete() const {
    const auto registry = find(ContentType::registry);
    const auto pointer = readField(data_, fileHeader::registryOffset);
    if (registry) return registry->end() == data_.size() || registry->offset == pointer;
    // A registry whose header is damaged still states a size that reaches the end of the file: the blocks in front of
    // it are whole, and the readers do not need it.
    const auto size = pointer ? readLE<uint32_t>(data_, *pointer + blockHeader::size.offset) : std::nullopt;
    return size && *pointer + blockHeader::contentType.offset + size_t{*size} == data_.size();
}

}  // namespace quorvel::ptx::read
