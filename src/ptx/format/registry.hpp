#pragma once

#include <vector>

#include "ptx/format/block.hpp"

namespace quorvel::ptx::format {

/// The parent that a registry path states for a top-level block.
constexpr uint32_t registryTopLevel = UINT32_MAX;

/// An item of a registry entry: this mark, the u16 length of its offsets, their u16 count, the u32 offsets and these
/// zero bytes.
namespace registryItem {
constexpr uint8_t mark = 1;
constexpr size_t padding = 6;
}  // namespace registryItem

/// One block on a registry entry's way from the top level down to what the entry records.
struct RegistryPathElement {
    ContentType type{};
    uint32_t parentOffset = registryTopLevel;
    bool isList = false;
    uint32_t index = 0;  ///< In a list, which of its members the path goes on through, from 1.
};

/// The offsets of the blocks at the end of one path. For a list, the first item is the list and the others are its
/// members.
struct RegistryEntry {
    std::vector<RegistryPathElement> path;
    std::vector<std::vector<uint32_t>> items;
};

/// A registry's entries as far as they keep its grammar.
struct RegistryEntries {
    std::vector<RegistryEntry> entries;  ///< Those that read whole, up to the count or the end of the payload.
    uint32_t stated = 0;                 ///< The count in front of them.
    size_t end = 0;                      ///< Where in the payload the last whole entry ends.
    bool isWhole = false;                ///< Whether `stated` entries read whole and end where the payload ends.
};

/// Reads the entries of a registry block's payload. Past the stated count it reads on while whole entries follow, so
/// that a count that states too few is told from entries that are missing.
RegistryEntries readRegistryEntries(ByteView payload);

}  // namespace quorvel::ptx::format
