#pragma once

#include <vector>

#include "ptx/format/block.hpp"
#include "ptx/format/clip_layout.hpp"

namespace quorvel::ptx::format {

/// What makes a part of a session unreadable as it stands, though no block in it runs past its parent.
enum class StructureFaultKind : uint8_t {
    countDisagrees,   ///< A list states another number of entries than it holds.
    entryMissing,     ///< Where a channel's playlist must go on with one of its entries, none stands.
    entryDamaged,     ///< An entry of a channel's playlist states a version that no block has.
    noBlock,          ///< Where a top-level block ends, no whole block starts.
    noRegion,         ///< A clip of an audio playlist names a region that its list does not hold.
    noFade,           ///< A fade of an audio playlist names a fade that its list does not hold.
    noGroup,          ///< A clip group of an audio playlist names a group that its list does not hold.
    channelCutShort,  ///< A channel's playlist ends before its name and its count.
    openingDamaged,   ///< The block that opens a placement list or a region states another kind or no version.
    openingMissing,   ///< A placement list or a region opens with no whole block of its kind.
    registryCount,    ///< The registry states another number of entries than it holds.
    registryBroken,   ///< The registry's entries do not read whole up to its end.
    registryStray,    ///< A registry entry records an offset where no block of its kind starts.
    registryMember,   ///< A registry entry through a list's member names the wrong member.
    registryMissing,  ///< A top-level block has no registry entry, or the header points at no registry.
    buriedBlock,      ///< A block that the registry records lies inside the one before it, which runs over it.
};

/// One place where a session's blocks do not keep the shape that every saved session keeps.
struct StructureFault {
    StructureFaultKind kind{};
    size_t offset = 0;   ///< Of the list or the channel's playlist; for `noBlock`, where a block should start;
                         ///< for `openingDamaged`, of the opening block.
    ContentType type{};  ///< Of that block; for `noBlock`, of the block that ends there; for `openingDamaged`, of
                         ///< the block that it opens.
    size_t stated = 0;   ///< The count that the block states, or the entry that a placement names; 0 for `noBlock`;
                         ///< for `openingDamaged` and `entryDamaged`, the version that the block states; for
                         ///< `buriedBlock`, the offset of the block that the registry places it in, or
                         ///< `registryTopLevel`.
    size_t held = 0;     ///< The entries that it holds; for `entryMissing`, those in a row before the one missing;
                         ///< for a placement, those of the list that it names an entry of; for `openingDamaged`,
                         ///< the content type that the opening block states; for `buriedBlock`, that of the block
                         ///< that holds it.
    size_t at = 0;  ///< For `entryMissing`, where the missing entry should start; for `noBlock`, the block that ends;
                    ///< for the registry's faults, where its entries break off, the offset recorded or the block
                    ///< without an entry; for `openingDamaged`, the block that it opens; for `entryDamaged`, the
                    ///< entry; for `buriedBlock`, the block that holds it.
    ContentType opening{};  ///< For `openingDamaged` and `openingMissing`, the kind that opens the block; for
                            ///< `buriedBlock`, the kind of the block that the registry places it in.

    bool operator==(const StructureFault&) const = default;
};

/// The blocks of a type behind the name and the count of a channel, MIDI or video playlist.
std::vector<Block> playlistItems(const Block& playlist, ContentType type);

/// What a channel's playlist holds behind its name: a count and that many entries, placement lists or groups, one
/// behind the other.
struct EntryRow {
    std::optional<uint32_t> count;  ///< Empty when the playlist is cut short before it.
    size_t inRow = 0;               ///< The entries in a row from behind the count, whatever versions they state.
    size_t end = 0;                 ///< Where that row ends, in the payload.
};

/// Calls `entry` with each entry of a channel's playlist in its row, and `use` with each of its placement lists: its
/// own, then those of its groups in turn.
template <typename Entry, typename Use>
EntryRow forEachPlacementList(const Block& channel, Entry entry, Use use) {
    EntryRow row;
    const auto name = channel.text(0);
    row.count = name ? channel.read(channelPlaylistCount.from(name->end)) : std::nullopt;
    if (!row.count) return row;
    std::vector<Block> groups;
    const auto take = [&](const Block& item) {
        if (item.type == ContentType::clipPlacementList) {
            use(item);
        } else if (item.type == ContentType::placementGroup) {
            groups.push_back(item);
        }
    };
    // The entries in a row are taken by their places; past them, those that a walk finds.
    row.end = channelPlaylistCount.from(name->end).end();
    while (row.inRow < *row.count) {
        const auto item = channel.childAt(row.end);
        if (!item || (item->type != ContentType::clipPlacementList && item->type != ContentType::placementGroup)) {
            break;
        }
        entry(*item);
        take(*item);
        ++row.inRow;
        row.end = channel.endOf(*item);
    }
    for (const Block& item : channel.children(row.end)) take(item);
    for (const Block& group : groups) {
        for (const Block& list : group.children(ContentType::clipPlacementList)) use(list);
    }
    return row;
}

/// The placement lists of a channel's playlist: its own, then those of its groups in turn.
std::vector<Block> placementLists(const Block& channel);

/// Calls `use` with each of those, as the walk finds them.
template <typename Use>
void forEachPlacementList(const Block& channel, Use use) {
    forEachPlacementList(
        channel, [](const Block&) {}, use);
}

/// The top-level blocks that do not tile the image, the lists whose counts disagree with what they hold, the channel
/// playlists whose entries break off, and a registry that disagrees with the blocks, in the order of their offsets. A
/// list's entries may reach `tolerance` bytes past its end, as they can in a session that this program wrote.
std::vector<StructureFault> findStructureFaults(ByteView image, size_t from, size_t tolerance);

}  // namespace quorvel::ptx::format
