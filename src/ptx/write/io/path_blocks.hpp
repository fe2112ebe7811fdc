#pragma once

#include "ptx/format/block.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/io/channels.hpp"

// A path is described twice: by a definition, and by an entry of the I/O list with the same identifier.

namespace quorvel::ptx::write {

/// What makes a path a sub-path.
struct ParentPath {
    format::Identifier identifier{};
    std::optional<uint16_t> anchor;  ///< The path's own first channel when there is none.
};

/// The device output that a physical path feeds.
struct DeviceOutput {
    std::string name;
    format::Identifier identifier{};
    uint8_t code = 0;            ///< Of the output's format.
    uint8_t pathCode = 0;        ///< Of the path's base format when the two were bound.
    uint8_t pathHeightCode = 0;  ///< Of its whole format.
};

struct PathDefinition {
    std::string name;
    format::Identifier identifier{};
    PathChannels channels;
    std::optional<ParentPath> parent = {};
    std::optional<DeviceOutput> output = {};
};

Bytes makePathDefinitionBlock(const PathDefinition& path);

/// An entry of the I/O list. It names its format in four codes, of which the later ones know wider formats.
struct IOEntry {
    format::IOEntryKind kind = format::IOEntryKind::bus;
    std::string name;
    format::Identifier identifier{};
    bool isSubPath = false;
    uint8_t ioKind = 0;
    ChannelGroup base;
    ChannelGroup extra;
    uint8_t heightCode = 0;
    ChannelGroup whole;
};

/// The oldest of the codes, which has one value for all formats of seven channels and more; stereo's for an unknown
/// format.
uint8_t ioKind(std::string_view format);

/// The entry of a bus or a sub-path of a known `format`.
IOEntry busEntry(const PathDefinition& path, std::string_view format);

Bytes makeIOEntryBlock(const IOEntry& entry);

}  // namespace quorvel::ptx::write
