/*
 * Checks that a session image is consistent in itself and returns what it finds as readable lines,
 * empty if all agrees. ownCheckerFaults cuts the image into top-level blocks, requires a registry
 * at the end, and then tests the registry's offsets, the track numbers, the counts of lists and
 * the targets of clips. The helpers add to one shared list of faults, so several can be reported
 * at once, but without a usable registry the check stops early.
 */
#include "ptx/write/structure_check.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <set>

#include "ptx/format/clip_layout.hpp"
#include "ptx/format/container.hpp"
#include "ptx/write/image/registry.hpp"
#include "support/collections.hpp"

namespace quorvel::test {
namespace {

using namespace ptx::write;
using namespace ptx::format;
using enum ContentType;
using Faults = std::vector<std::string>;

// Which blocks count as members of which list. The count that a list stores must equal the number
// of these, and a list type without an entry here is not counted.
const std::map<ContentType, std::vector<ContentType>> memberTypes{
    {audioPool, {audioFileIdentity}},
    {videoPool, {videoFileRecord}},
    {playlistList, {playlistEntry}},
    {channelPlaylists, {channelPlaylist}},
    {videoPlaylistList, {videoPlaylistEntry}},
    {midiTimelines, {midiTimeline}},
    {markerList, {marker}},
    {pathDefinitions, {pathDefinition}},
    {channelStripList, {audioStrip, masterFaderStrip, auxStrip, vcaStrip, midiStrip, instrumentStrip, videoStrip}},
    {audioRegions, {audioRegion}},
    {videoRegions, {videoRegion}},
    {fades, {fadeSettingsEntry}},
    {midiRegions, {midiRegion}},
};

std::string describe(const Block& block) {
    return fmt::format("{:#06x} at {}", static_cast<uint16_t>(block.type), block.offset);
}

std::vector<Block> members(const Block& list) {
    const auto* types = findValue(memberTypes, list.type);
    if (!types) return {};
    auto blocks = list.items().all();
    // Items of other types may stand between the members and would spoil the comparison with the
    // stored count.
    std::erase_if(blocks, [&](const Block& block) { return !isOneOf(block.type, *types); });
    return blocks;
}

/// The top-level blocks, each starting where the one before it ends.
std::vector<Block> tiles(ByteView image, Faults& faults) {
    std::vector<Block> blocks;
    // The next start is the end of the last block. The break below leaves before this step runs,
    // so back() is never called on an empty list.
    for (size_t at = fileHeader::length; at < image.size(); at = blocks.back().end()) {
        const auto block = blockAt(image, at);
        // Without a block here its length is unknown, and so is the start of the next one; one
        // fault is reported and the rest left.
        if (!block) {
            faults.push_back(fmt::format("no block at {}", at));
            break;
        }
        blocks.push_back(*block);
    }
    return blocks;
}

std::set<size_t> registeredOffsets(ByteView image, const Block& registry, Faults& faults) {
    // Without a type, the block's own type is the default it is compared with, so any block will
    // do.
    const auto expectBlock = [&](size_t offset, std::optional<ContentType> type) {
        const auto block = blockAt(image, offset);
        if (!block || block->type != type.value_or(block->type))
            faults.push_back(fmt::format("stray offset {}", offset));
    };
    std::set<size_t> offsets;
    for (const auto& [path, items] : PTXRegistry::parseEntries(registry)) {
        // The parent named by one step of the path must be a block of the type that the step
        // before it states.
        for (size_t i = 1; i < path.size(); ++i) expectBlock(path[i].parentOffset, path[i - 1].type);
        for (size_t i = 0; i < items.size(); ++i) {
            for (const uint32_t offset : items[i]) {
                // In an entry that ends in a list, only the first group of offsets must have the
                // stated type; later groups may point at other blocks.
                expectBlock(offset, i > 0 && path.back().isList ? std::nullopt : std::optional(path.back().type));
                offsets.insert(offset);
            }
        }
    }
    return offsets;
}

/// Entries through the track list and the strip list name a track by its place, counted from 1.
void checkTrackNumbers(ByteView image, const Block& registry, Faults& faults) {
    const auto list = findBlock(image, channelStripList);
    const auto strips = list ? members(*list) : std::vector<Block>{};
    std::vector<uint32_t> tracks;
    for (const auto& [path, items] : PTXRegistry::parseEntries(registry)) {
        const auto& [type, parent, isList, index] = path.front();
        if (!isList || index == 0 || path.size() < 2) continue;
        // Collects the numbers in registry order; the loop at the end requires 1, 2, 3 and so on.
        // Numbers 1, 3 would give "track entry 2 is numbered 3".
        if (type == trackList && path.size() == 2 && path[1].type == trackEntry) tracks.push_back(index);
        if (type != channelStripList || items.empty() || items[0].empty()) continue;
        const size_t offset = items[0][0];
        // The size is tested first, so the strip is looked up only if it exists. The offset may be
        // the strip's start but must lie before its end.
        if (index > strips.size() || offset < strips[index - 1].offset || offset >= strips[index - 1].end()) {
            faults.push_back(fmt::format("strip entry {} names a block at {}, outside strip {}", index, offset, index));
        }
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i] != i + 1) faults.push_back(fmt::format("track entry {} is numbered {}", i + 1, tracks[i]));
    }
}

void checkPlacements(ByteView image, Faults& faults) {
    const auto countOf = [&](ContentType type) { return findBlock(image, type).value().read(listCount).value(); };
    // The order matters: isFade below serves as the index, false for regions and true for fades.
    // Both lists must be present, as value() throws otherwise.
    const uint32_t counts[] = {countOf(audioRegions), countOf(fades)};
    for (const Block& playlist : members(findBlock(image, channelPlaylists).value())) {
        for (const Block& holder : playlist.children(clipPlacementList, playlist.text(0).value().end + 4)) {
            const Block placed = holder.childAt(0).value();
            // The byte right after the placed block tells what its index refers to: 1 stands for a
            // fade.
            const bool isFade = readLE<uint8_t>(image, placed.end()) == 1;
            // Groups are passed over. Indices count from 0, so with 3 regions an index of 3 is the
            // first to be reported.
            if (placed.read(placement::isGroup).value() != 1 && placed.read(placement::regionIndex) >= counts[isFade]) {
                faults.push_back(describe(placed) + " names nothing");
            }
        }
    }
}

}  // namespace

Faults ownCheckerFaults(ByteView image) {
    Faults faults;
    auto blocks = tiles(image, faults);
    // The test for an empty list comes first because back() needs an element. Here registry is the
    // block type, not a parameter as in the helpers.
    if (blocks.empty() || blocks.back().type != registry ||
        readField(image, fileHeader::registryOffset) != blocks.back().offset) {
        faults.emplace_back("the header does not point at a registry that ends the file");
        return faults;
    }
    const auto registered = registeredOffsets(image, blocks.back(), faults);
    checkTrackNumbers(image, blocks.back(), faults);
    // The registry does not list itself, so it is taken off before the blocks are looked up there.
    blocks.pop_back();
    for (const Block& block : blocks) {
        auto named = members(block);
        if (memberTypes.contains(block.type) && block.read(listCount) != named.size()) {
            faults.push_back(describe(block) + " has a wrong count");
        }
        // In these three lists the members need registry entries of their own; for other blocks it
        // is enough that the block itself has one. The count above must be compared before the
        // members are cleared.
        if (!isOneOf(block.type, std::array{playlistList, channelPlaylists, channelStripList})) named.clear();
        named.push_back(block);
        for (const Block& each : named) {
            if (!registered.contains(each.offset)) faults.push_back(describe(each) + " is not in the registry");
        }
    }
    // checkPlacements takes the playlists for granted, so a session without them must not reach
    // it.
    if (findBlock(image, channelPlaylists)) checkPlacements(image, faults);
    return faults;
}

}  // namespace quorvel::test
