#include "ptx/format/lists.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <unordered_set>

#include "ptx/format/clip_layout.hpp"
#include "ptx/format/container.hpp"
#include "ptx/format/registry.hpp"

namespace quorvel::ptx::format {
namespace {

struct ListedKinds {
    ContentType list;
    std::vector<ContentType> items;
};

/// The top-level lists that the readers take, which open with the number of their entries, and the kinds of block
/// they count.
const std::vector<ListedKinds>& listTable() {
    static const std::vector<ListedKinds> table = {
        {ContentType::audioPool, {ContentType::audioFileIdentity}},
        {ContentType::videoPool, {ContentType::videoFileRecord}},
        {ContentType::playlistList, {ContentType::playlistEntry}},
        {ContentType::channelPlaylists, {ContentType::channelPlaylist}},
        {ContentType::midiTimelines, {ContentType::midiTimeline}},
        {ContentType::markerList, {ContentType::marker}},
        {ContentType::pathDefinitions, {ContentType::pathDefinition}},
        {ContentType::channelStripList,
         {ContentType::audioStrip, ContentType::masterFaderStrip, ContentType::auxStrip, ContentType::vcaStrip,
          ContentType::midiStrip, ContentType::instrumentStrip, ContentType::videoStrip}},
        {ContentType::audioRegions, {ContentType::audioRegion}},
        {ContentType::groupRegions, {ContentType::groupRegion}},
        {ContentType::videoRegions, {ContentType::videoRegion}},
        {ContentType::fades, {ContentType::fadeSettingsEntry}},
        {ContentType::midiRegions, {ContentType::midiRegion}},
    };
    return table;
}

/// The kinds of block that a top-level list of `type` counts in front of them; empty when `type` is no such list.
std::span<const ContentType> listedKinds(ContentType type) {
    const auto& table = listTable();
    const auto found = std::ranges::find(table, type, &ListedKinds::list);
    return found == table.end() ? std::span<const ContentType>{} : std::span<const ContentType>(found->items);
}

/// The list's payload with the few bytes that its last entry may reach past it.
ByteView listBytes(ByteView image, const Block& list, size_t tolerance) {
    return clampedSlice(image, list.payloadOffset(), list.payload.size() + tolerance);
}

/// Calls `use` with each entry of the list's kinds that the list holds.
template <typename Use>
void forEachMember(ByteView image, const Block& list, size_t tolerance, Use use) {
    const std::span<const ContentType> kinds = listedKinds(list.type);
    for (const Block& entry : ChildBlocks(listBytes(image, list, tolerance), list.payloadOffset(), listCount.end())) {
        if (std::ranges::find(kinds, entry.type) != kinds.end()) use(entry);
    }
}

std::optional<StructureFault> countFault(const Block& list, size_t held) {
    const auto stated = list.read(listCount);
    if (listedKinds(list.type).empty() || !stated || held == *stated) return std::nullopt;
    return StructureFault{StructureFaultKind::countDisagrees, list.offset, list.type, *stated, held};
}

/// The blocks that wrap one block, which opens their payload, and the kind of that block.
struct WrappedKind {
    ContentType wrapper;
    ContentType opening;
};

constexpr WrappedKind wrappedKinds[] = {
    {ContentType::clipPlacementList, ContentType::clipPlacement},
    {ContentType::videoPlacement, ContentType::clipPlacement},
    {ContentType::midiPlacement, ContentType::clipPlacement},
    {ContentType::audioRegion, ContentType::regionEntry},
    {ContentType::groupRegion, ContentType::regionEntry},
    {ContentType::videoRegion, ContentType::regionEntry},
    {ContentType::midiRegion, ContentType::regionEntry},
};

/// Whether the block that opens a wrapper holds what the readers read of it: a placement up to its group flag, a
/// region entry up to the widths behind its name.
bool holdsWhatIsRead(const Block& opening, ContentType kind) {
    if (kind == ContentType::clipPlacement) return opening.payload.size() >= placement::isGroup.end();
    const auto name = opening.text(0);
    return name && hasRange(opening.payload, name->end, regionEntry::values);
}

/// The block that opens `wrapper`, which the readers read as its kind whatever its header states, when it holds what
/// they read of it; a line for it when its header states another kind or no version, or when it does not.
std::optional<Block> checkedOpening(const Block& wrapper, ContentType kind, std::vector<StructureFault>& faults) {
    const auto opening = wrapper.opening();
    if (!opening || !holdsWhatIsRead(*opening, kind)) {
        faults.push_back({StructureFaultKind::openingMissing, wrapper.offset, wrapper.type, 0, 0, 0, kind});
        return std::nullopt;
    }
    if (!isPlausible(*opening) || opening->type != kind) {
        faults.push_back({StructureFaultKind::openingDamaged, opening->offset, wrapper.type, opening->blockType,
                          static_cast<uint16_t>(opening->type), wrapper.offset, kind});
    }
    return opening;
}

/// The kind of block that opens a wrapper of `type`; empty when `type` wraps none.
std::optional<ContentType> openingKind(ContentType type) {
    const auto kind = std::ranges::find(wrappedKinds, type, &WrappedKind::wrapper);
    return kind == std::end(wrappedKinds) ? std::nullopt : std::optional(kind->opening);
}

std::optional<Block> checkedOpening(const Block& wrapper, std::vector<StructureFault>& faults) {
    const auto kind = openingKind(wrapper.type);
    return kind ? checkedOpening(wrapper, *kind, faults) : std::nullopt;
}

/// A placement that names an entry beyond those that its list holds.
void checkIndex(const Block& placed, StructureFaultKind kind, size_t held, std::vector<StructureFault>& faults) {
    const auto index = placed.read(placement::regionIndex);
    if (index && *index >= held) faults.push_back({kind, placed.offset, placed.type, *index, held});
}

/// The faults of a channel's playlist: one cut short before its count, entries whose headers state no version, the
/// first place where the row of its entries breaks off, and placements whose blocks do not read whole, or that name a
/// region, a clip group or a fade beyond those that their lists hold.
void findChannelFaults(const Block& channel, const std::map<ContentType, size_t>& held,
                       std::vector<StructureFault>& faults) {
    const auto heldIn = [&](ContentType list) { return held.contains(list) ? held.at(list) : 0; };
    const size_t fades = heldIn(ContentType::fades);
    const size_t groups = heldIn(ContentType::groupRegions);
    const size_t regions = heldIn(ContentType::audioRegions);
    const auto entry = [&](const Block& item) {
        if (!isPlausible(item)) {
            faults.push_back(
                {StructureFaultKind::entryDamaged, channel.offset, channel.type, item.blockType, 0, item.offset});
        }
    };
    const EntryRow row = forEachPlacementList(channel, entry, [&](const Block& list) {
        const auto placed = checkedOpening(list, ContentType::clipPlacement, faults);
        if (!placed) return;
        if (list.read(Field<uint8_t>{list.endOf(*placed)}) == 1) {
            checkIndex(*placed, StructureFaultKind::noFade, fades, faults);
        } else if (placed->read(placement::isGroup) == 1) {
            checkIndex(*placed, StructureFaultKind::noGroup, groups, faults);
        } else {
            checkIndex(*placed, StructureFaultKind::noRegion, regions, faults);
        }
    });
    // These stand at the playlist's own offset, in front of those of its placements once they are in order.
    if (!row.count) {
        faults.push_back({StructureFaultKind::channelCutShort, channel.offset, channel.type});
    } else if (row.inRow < *row.count) {
        faults.push_back({StructureFaultKind::entryMissing, channel.offset, channel.type, *row.count, row.inRow,
                          channel.payloadOffset() + row.end});
    }
}

/// The same for the clips of the MIDI or video playlists of a list, which name the regions of their kind.
void findPlacementFaults(const Block& list, ContentType playlist, ContentType wrapper, size_t regions,
                         std::vector<StructureFault>& faults) {
    for (const Block& each : list.items(playlist)) {
        for (const Block& item : playlistItems(each, wrapper)) {
            if (const auto placed = checkedOpening(item, faults)) {
                checkIndex(*placed, StructureFaultKind::noRegion, regions, faults);
            }
        }
    }
}

/// Top-level blocks follow one another, now and then behind a few zero bytes.
std::optional<StructureFault> tilingFault(ByteView image, size_t from, size_t tolerance, std::vector<Block>& blocks) {
    for (size_t at = from; at < image.size();) {
        auto block = blockAt(image, at);
        const auto gap = clampedSlice(image, at, tolerance);
        if (!block && gap.size() == tolerance && std::ranges::all_of(gap, [](uint8_t byte) { return byte == 0; })) {
            block = blockAt(image, at + tolerance);
        }
        if (!block) {
            return blocks.empty() ? StructureFault{StructureFaultKind::noBlock, at}
                                  : StructureFault{StructureFaultKind::noBlock, at, blocks.back().type, 0, 0,
                                                   blocks.back().offset};
        }
        blocks.push_back(*block);
        at = block->end();
    }
    return std::nullopt;
}

/// Whether a block of `type`, or of any type where there is none, starts at `offset`.
bool startsBlock(ByteView image, size_t offset, std::optional<ContentType> type) {
    const auto block = blockAt(image, offset);
    return block && block->type == type.value_or(block->type);
}

/// The offsets that the registry's entries record, each checked to name the block of the kind that its path ends in:
/// for a list, the list itself and then any of its members.
std::unordered_set<size_t> recordedOffsets(ByteView image, const Block& registry,
                                           const std::vector<RegistryEntry>& entries,
                                           std::vector<StructureFault>& faults) {
    const auto expect = [&](size_t offset, std::optional<ContentType> type) {
        if (!startsBlock(image, offset, type)) {
            faults.push_back(
                {StructureFaultKind::registryStray, registry.offset, type.value_or(ContentType{}), 0, 0, offset});
        }
    };
    std::unordered_set<size_t> offsets;
    for (const auto& [path, items] : entries) {
        for (size_t i = 1; i < path.size(); ++i) expect(path[i].parentOffset, path[i - 1].type);
        for (size_t i = 0; i < items.size(); ++i) {
            for (const uint32_t offset : items[i]) {
                expect(offset, i > 0 && path.back().isList ? std::nullopt : std::optional(path.back().type));
                offsets.insert(offset);
            }
        }
    }
    return offsets;
}

/// The members of a top-level list: its entries of the kinds that it counts.
std::vector<Block> listedMembers(ByteView image, const Block& list, size_t tolerance) {
    std::vector<Block> members;
    forEachMember(image, list, tolerance, [&](const Block& member) { members.push_back(member); });
    return members;
}

/// The entries through a member of a list: those of the track list's entries number them from 1 in their order, and
/// each of those through a strip records a block inside that strip.
void findMemberFaults(ByteView image, const std::vector<Block>& blocks, const Block& registry,
                      const std::vector<RegistryEntry>& entries, size_t tolerance,
                      std::vector<StructureFault>& faults) {
    const auto list = std::ranges::find(blocks, ContentType::channelStripList, &Block::type);
    const std::vector<Block> strips =
        list == blocks.end() ? std::vector<Block>{} : listedMembers(image, *list, tolerance);
    size_t tracks = 0;
    for (const auto& [path, items] : entries) {
        const RegistryPathElement& first = path.front();
        const size_t recorded = items.empty() || items[0].empty() ? 0 : items[0][0];
        if (!first.isList || first.index == 0 || path.size() < 2) continue;
        if (first.type == ContentType::trackList && path.size() == 2 && path[1].type == ContentType::trackEntry &&
            first.index != ++tracks) {
            faults.push_back(
                {StructureFaultKind::registryMember, registry.offset, first.type, first.index, tracks, recorded});
        }
        if (first.type != ContentType::channelStripList || recorded == 0) continue;
        const Block* strip = first.index <= strips.size() ? &strips[first.index - 1] : nullptr;
        if (!strip || recorded < strip->offset || recorded >= strip->end()) {
            faults.push_back({StructureFaultKind::registryMember, registry.offset, first.type, first.index,
                              strips.size(), recorded});
        }
    }
}

/// The blocks that the registry records and that lie inside a block beside them, whose size runs over them where they
/// stand whole: the walk from block to block, which the readers take, passes over them, at the top level or in the
/// block that holds them.
void findBuriedBlocks(ByteView image, const std::vector<Block>& blocks, const std::vector<RegistryEntry>& entries,
                      size_t tolerance, std::vector<StructureFault>& faults) {
    // The blocks that a walk of a parent's payload finds, by the parent's offset; a list's walk starts behind its
    // count.
    std::map<size_t, std::vector<Block>> walked;
    const auto childrenOf = [&](size_t parent, bool isList) -> const std::vector<Block>& {
        auto [found, isNew] = walked.try_emplace(parent);
        const auto block = blockAt(image, parent);
        if (isNew && block) {
            found->second =
                ChildBlocks(listBytes(image, *block, tolerance), block->payloadOffset(), isList ? listCount.end() : 0)
                    .all();
        }
        return found->second;
    };
    const auto check = [&](size_t offset, size_t parent, bool parentIsList, std::optional<ContentType> type) {
        const std::vector<Block>& beside = parent == registryTopLevel ? blocks : childrenOf(parent, parentIsList);
        const auto after = std::ranges::upper_bound(beside, offset, {}, &Block::offset);
        if (after == beside.begin()) return;
        const Block& holder = *std::prev(after);
        // A block that starts there is walked; one of another kind or none at all is a stray entry, told as such.
        if (holder.offset == offset || offset >= holder.end() || !startsBlock(image, offset, type)) return;
        faults.push_back({.kind = StructureFaultKind::buriedBlock,
                          .offset = offset,
                          .type = blockAt(image, offset)->type,
                          .stated = parent,
                          .held = static_cast<uint16_t>(holder.type),
                          .at = holder.offset,
                          .opening = parent == registryTopLevel ? ContentType{} : blockAt(image, parent)->type});
    };
    for (const auto& [path, items] : entries) {
        const RegistryPathElement& last = path.back();
        const bool inList = path.size() > 1 && path[path.size() - 2].isList;
        for (size_t i = 0; i < items.size(); ++i) {
            // A list's members lie in the list, whose own offset the entry records first.
            const bool isMember = i > 0 && last.isList;
            if (isMember && items[0].empty()) continue;
            for (const uint32_t offset : items[i]) {
                if (isMember) {
                    check(offset, items[0][0], true, std::nullopt);
                } else {
                    check(offset, last.parentOffset, inList, last.type);
                }
            }
        }
    }
}

/// A registry ends the session and records where every other top-level block starts, with entries that read whole
/// to its end. `tiled` says whether `blocks` are the top-level blocks as they follow one another.
void findRegistryFaults(ByteView image, const std::vector<Block>& blocks, bool tiled, size_t tolerance,
                        std::vector<StructureFault>& faults) {
    const auto registry = std::ranges::find(blocks, ContentType::registry, &Block::type);
    if (registry == blocks.end()) {
        if (!hasSessionSignature(image)) return;
        const auto pointer = readField(image, fileHeader::registryOffset);
        faults.push_back({StructureFaultKind::registryMissing, pointer.value_or(0), ContentType::registry, 0, 0,
                          pointer.value_or(0)});
        return;
    }
    const RegistryEntries read = readRegistryEntries(registry->payload);
    if (read.end != registry->payload.size()) {
        faults.push_back({StructureFaultKind::registryBroken, registry->offset, registry->type, read.stated,
                          read.entries.size(), registry->payloadOffset() + read.end});
    } else if (read.entries.size() != read.stated) {
        faults.push_back(
            {StructureFaultKind::registryCount, registry->offset, registry->type, read.stated, read.entries.size()});
    }
    const std::unordered_set<size_t> recorded = recordedOffsets(image, *registry, read.entries, faults);
    findMemberFaults(image, blocks, *registry, read.entries, tolerance, faults);
    // Past a block that does not tile, the blocks found may be plain bytes that no entry is owed to.
    if (!tiled || !read.isWhole) return;
    for (const Block& block : blocks) {
        if (block.type != ContentType::registry && !recorded.contains(block.offset)) {
            faults.push_back({StructureFaultKind::registryMissing, registry->offset, block.type, 0, 0, block.offset});
        }
    }
    findBuriedBlocks(image, blocks, read.entries, tolerance, faults);
}

}  // namespace

std::vector<Block> playlistItems(const Block& playlist, ContentType type) {
    const auto name = playlist.text(0);
    if (!name) return {};
    return playlist.children(type, listCount.from(name->end).end()).all();
}

std::vector<Block> placementLists(const Block& channel) {
    std::vector<Block> lists;
    forEachPlacementList(
        channel, [](const Block&) {}, [&](const Block& list) { lists.push_back(list); });
    return lists;
}

std::vector<StructureFault> findStructureFaults(ByteView image, size_t from, size_t tolerance) {
    std::vector<StructureFault> faults;
    std::vector<Block> blocks;
    if (auto fault = tilingFault(image, from, tolerance, blocks)) faults.push_back(*fault);
    // Past a block that does not tile, the top-level blocks are those that the readers find.
    const bool tiled = faults.empty();
    if (!tiled) blocks = topLevelBlocks(image).all();
    std::map<ContentType, size_t> held;
    for (const Block& block : blocks) {
        const std::span<const ContentType> kinds = listedKinds(block.type);
        if (kinds.empty()) continue;
        // One walk counts a list's entries and, of a list of wrappers such as regions, checks what opens each.
        // A list of one kind, as every list of wrappers is, has one kind of opening.
        const std::optional<ContentType> single = openingKind(kinds.front());
        size_t entries = 0;
        forEachMember(image, block, tolerance, [&](const Block& member) {
            ++entries;
            const auto opening = kinds.size() == 1 ? single : openingKind(member.type);
            if (opening) checkedOpening(member, *opening, faults);
        });
        held.try_emplace(block.type, entries);  // The readers take the first list of a kind.
        if (auto fault = countFault(block, entries)) faults.push_back(*fault);
    }
    for (const Block& block : blocks) {
        // The members of clip groups lie on channel playlists of their own, inside another block.
        const auto channels = block.type == ContentType::groupPlaylists ? block.child(ContentType::channelPlaylists)
                                                                        : std::optional(block);
        if (channels && channels->type == ContentType::channelPlaylists) {
            for (const Block& channel : channels->items(ContentType::channelPlaylist)) {
                findChannelFaults(channel, held, faults);
            }
        } else if (block.type == ContentType::videoPlaylistList) {
            findPlacementFaults(block, ContentType::videoPlaylistEntry, ContentType::videoPlacement,
                                held[ContentType::videoRegions], faults);
        } else if (block.type == ContentType::midiTimelines) {
            findPlacementFaults(block, ContentType::midiTimeline, ContentType::midiPlacement,
                                held[ContentType::midiRegions], faults);
        }
    }
    findRegistryFaults(image, blocks, tiled, tolerance, faults);
    std::ranges::stable_sort(faults, {}, &StructureFault::offset);
    return faults;
}

}  // namespace quorvel::ptx::format
