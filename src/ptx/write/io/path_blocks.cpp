/*
 * Lays out the two blocks that describe a path, its definition and its I/O entry, field by field
 * from plain structs. `busEntry` derives an entry from a definition, so that both carry the same
 * name, identifier and channels. `readDefinition` in the path lookup reads definitions back in the
 * same order of fields, so the two have to change together.
 */
#include "ptx/write/io/path_blocks.hpp"

#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint8_t stereoCode = 1;
constexpr uint8_t widestIOKind = 10;
constexpr uint8_t fourHeightsCode = 20;
constexpr auto noColor = raw(0xFE, 0xFF);

Bytes group(const ChannelGroup& group) { return concat(u8(group.code), channelList(group.channels)); }

// The path's codes come from `output`, not from the path that the block goes into, so they can
// differ from that path's own.
Bytes deviceMappingBlock(const DeviceOutput& output) {
    constexpr auto deviceIdentifier = raw(0x29, 0x04, 0x1C, 0x1D, 0xD3, 0xDE, 0x50, 0x00);
    const auto base = u8(output.pathCode);
    const auto height = u8(output.pathHeightCode);
    return block(ContentType::deviceMapping, 10, deviceIdentifier, u32(0), marked(output.identifier), text(output.name),
                 u8(output.code), u8(1), zeros(5), base, raw(1, 1, 1), u32(0), base, height, height, u32(0), height,
                 zeros(6));
}

// A sub-path without a given anchor takes its first base channel, such as 4 for channels 4 and 5.
// `readDefinition` takes a path for a sub-path whenever the value isn't the top-level one.
uint16_t anchorOf(const PathDefinition& path) {
    constexpr uint16_t anchorWithoutChannels = 8;
    if (!path.parent) return pathDefinition::topLevelAnchor;
    const Channels& channels = path.channels.base.channels;
    return path.parent->anchor.value_or(channels.empty() ? anchorWithoutChannels : channels.front());
}

/// The port of each channel of a device output; a bus has none.
Bytes devicePorts(const IOEntry& entry) {
    if (entry.kind != IOEntryKind::output) return concat(u16(0));
    const Bytes port = block(ContentType{0x4809}, 2, u32(1), u16(2), text("A"), u32(0));
    Bytes ports = concat(u16(std::ssize(entry.base.channels)));
    for (const uint16_t channel : entry.base.channels) appendParts(ports, u16(channel), u16(channel), port);
    return ports;
}

}  // namespace

Bytes makePathDefinitionBlock(const PathDefinition& path) {
    // The zeros have to be as long as the reference they replace, since `readDefinition` looks for
    // the mappings at one offset, with or without a parent.
    const Bytes parent = path.parent ? concat(u32(0), marked(path.parent->identifier)) : concat(zeros(16));
    const Bytes mappings = path.output ? concat(u32(1), deviceMappingBlock(*path.output)) : concat(u32(0));
    return block(ContentType::pathDefinition, 14, u8(2), u8(path.channels.base.code), text(path.name),
                 channelList(path.channels.base.channels), u16(anchorOf(path)), raw(1, path.output.has_value()), u32(0),
                 marked(path.identifier), parent, block(ContentType::deviceMappings, 1, mappings), raw(0xFF, 0),
                 group(path.channels.first), u16(0), u16(1), i32(-1), u32(0), group(path.channels.second), u16(0),
                 noColor);
}

// Codes above 10 are cut to 10, so 14 gives 10 while 6 stays 6.
uint8_t ioKind(std::string_view format) { return std::min(formatCode(format).value_or(stereoCode), widestIOKind); }

IOEntry busEntry(const PathDefinition& path, std::string_view format) {
    const ChannelGroup& base = path.channels.base;
    const Channels extra = path.channels.extra();
    const HeightFormat* height = findHeightFormat(format);
    const uint8_t heightCode = height ? height->pFlag : base.code;
    // Four or more extra channels on a base of code 10 are written with code 20; `heightCode`
    // still keeps the value found for the format.
    const uint8_t extraCode = extra.size() >= 4 && base.code == widestIOKind ? fourHeightsCode : heightCode;
    // `kind` is left at its default, a bus. Without extra channels the whole path has the code of
    // its base, otherwise that of the extra group.
    return {.name = path.name,
            .identifier = path.identifier,
            .isSubPath = path.parent.has_value(),
            .ioKind = ioKind(format),
            .base = base,
            .extra = {extraCode, extra},
            .heightCode = heightCode,
            .whole = {extra.empty() ? base.code : extraCode, path.channels.pool()}};
}

Bytes makeIOEntryBlock(const IOEntry& entry) {
    const auto name = text(entry.name);
    // `PathBlock` reads the kind and the name from these leading fields, so they have to keep
    // their places. A sub-path is marked by a plain 1 here, whereas its definition stores the
    // anchor.
    return block(ContentType::ioEntry, 19, raw(entry.kind, entry.ioKind), name, channelList(entry.base.channels),
                 u16(entry.isSubPath ? 1 : pathDefinition::topLevelAnchor), u8(1), u32(0), marked(entry.identifier),
                 zeros(3), i16(-1), u8(0), name, u8(entry.base.code), u16(0), group(entry.extra), u16(1),
                 devicePorts(entry), raw(0, entry.heightCode), u32(0), name, group(entry.whole), noColor, zeros(17),
                 i64(-1));
}

}  // namespace quorvel::ptx::write
