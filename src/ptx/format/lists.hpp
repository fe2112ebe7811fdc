#pragma once

#include <vector>

#include "ptx/format/block.hpp"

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
};

/// One place where a session's blocks do not keep the shape that every saved session keeps.
struct StructureFault {
    StructureFaultKind kind{};
    size_t offset = 0;   ///< Of the list or the channel's playlist; for `noBlock`, where a block should start;
                         ///< for `openingDamaged`, of the opening block.
    ContentType type{};  ///< Of that block; for `noBlock`, of the block that ends there; for `openingDamaged`, of
                         ///< the block that it opens.
    size_t stated = 0;   ///< The count that the block states, or the entry that a placement names; 0 for `noBlock`;
                         ///< for `openingDamaged` and `entryDamaged`, the version that the block states.
    size_t held = 0;     ///< The entries that it holds; for `entryMissing`, those in a row before the one missing;
                         ///< for a placement, those of the list that it names an entry of; for `openingDamaged`,
                         ///< the content type that the opening block states.
    size_t at = 0;  ///< For `entryMissing`, where the missing entry should start; for `noBlock`, the block that ends;
                    ///< for the registry's faults, where its entries break off, the offset recorded or the block
                    ///< without an entry; for `openingDamaged`, the block that it opens; for `entryDamaged`, the
                    ///< entry.
    ContentType opening{};  ///< For `openingDamaged` and `openingMissing`, the kind that opens the block.

    bool operator==(const StructureFault&) const = default;
};

/// The blocks of a type behind the name and the count of a channel, MIDI or video playlist.
std::vector<Block> playlistItems(const Block& playlist, ContentType type);

/// The placement lists of a channel's playlist: its own, then those of its groups in turn.
std::vector<Block> placementLists(const Block& channel);

/// The top-level blocks that do not tile the image, the lists whose counts disagree with what they hold, the channel
/// playlists whose entries break off, and a registry that disagrees with the blocks, in the order of their offsets. A
/// list's entries may reach `tolerance` bytes past its end, as they can in a session that this program wrote.
std::vector<StructureFault> findStructureFaults(ByteView image, size_t from, size_t tolerance);

}  // namespace quorvel::ptx::format
