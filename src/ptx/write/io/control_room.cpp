/*
 * Builds, widens and removes the control room, together with its sub-paths and its stereo device
 * output. The stereo version uses fixed identifiers. upgradeCR replaces the whole I/O setup with
 * one for the wider format, so it has to run before buses are added, or their paths would be lost.
 * Sub-paths of the wider room select from its pool of channels, which are numbered from 1. Removal
 * goes by name and touches bus paths, not device outputs.
 */
#include "ptx/write/io/control_room.hpp"

#include <set>

#include "platform/random.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/io/io_settings.hpp"
#include "ptx/write/io/io_setup.hpp"
#include "ptx/write/io/path_blocks.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// Leaves out the room itself, which must therefore stay first in controlRoomPathNames.
constexpr auto monoSubPathNames = std::span(controlRoomPathNames).subspan(1);

/// The stereo device output takes this name once the control room is wider than it.
constexpr std::string_view headphonesName = "HP";

// Serials 1 and 2 go to the mono sub-paths, 3 to the device output and 4 to the output in the
// room's mapping. A third mono sub-path would take 3 and clash with the device output.
constexpr Identifier relatedIdentifier(uint8_t serial) {
    Identifier identifier = controlRoomIdentifier;
    identifier[4] += serial;
    return identifier;
}
constexpr Identifier deviceOutputIdentifier = relatedIdentifier(3);

PathChannels stereoPair() { return *allocateChannels("stereo", 1); }

/// The mapping names an output that no device has, so that Pro Tools binds the path on the machine that opens it.
PathDefinition controlRoomPath(PathChannels channels, std::string_view outputName) {
    const uint8_t stereo = stereoPair().base.code;
    const DeviceOutput output{std::string(outputName), relatedIdentifier(4), channels.second.code, stereo, stereo};
    return {std::string(controlRoomName), controlRoomIdentifier, std::move(channels), {}, output};
}

// The entry stays stereo, on channels 1 and 2, whatever the width of the room.
PathBlock makeDeviceOutputEntry(std::string_view name) {
    IOEntry entry = busEntry({std::string(name), deviceOutputIdentifier, stereoPair()}, "stereo");
    entry.kind = IOEntryKind::output;
    return {makeIOEntryBlock(entry)};
}

PathBlock makeCROutputEntry(const PathDefinition& path, std::string_view format) {
    IOEntry entry = busEntry(path, format);
    entry.heightCode = path.channels.second.code;
    // Without extra channels this is the stereo pair, so a room on channels 1 to 6 gives 1 and 2.
    // With extra channels the entry keeps its own list and takes the height code.
    entry.whole =
        entry.extra.channels.empty() ? stereoPair().base : ChannelGroup{entry.heightCode, entry.whole.channels};
    return {makeIOEntryBlock(entry)};
}

void removePaths(Bytes& image, std::span<const std::string_view> names) {
    IOSetup setup = IOSetup::of(image);
    const auto isNamed = [&](const PathBlock& path) {
        // A device output can have the same name as the room, and the check of the kind is what
        // keeps it.
        return path.is(IOEntryKind::bus) && isOneOf(path.name(), names);
    };
    // The sum makes sure that both lists are searched, where a logical "or" would skip the entries
    // once a definition was removed. If nothing matched, the image is not written.
    if (std::erase_if(setup.definitions, isNamed) + std::erase_if(setup.entries, isNamed) > 0) setup.storeIn(image);
}

/// The spec's sub-paths, or the usual ones, with those marked that a track plays through.
std::vector<PTXSubPathSpec> chosenSubPaths(const PTXSessionSpec& spec) {
    // Reading crFormat needs a value there, which holds because upgradeCR returns early without
    // one.
    auto subPaths = spec.crSubPaths.empty() && spec.emitBusSubPaths ? defaultSubPaths(*spec.crFormat) : spec.crSubPaths;
    std::set<std::string_view> routedNames;
    for (const PTXTrackSpec& track : spec.tracks) {
        if (track.commonExtras->output) routedNames.insert(*track.commonExtras->output);
    }
    // A mark that the spec has set stays, even if no track names the sub-path.
    for (PTXSubPathSpec& subPath : subPaths) subPath.isRouted |= routedNames.contains(subPath.name);
    return subPaths;
}

PathDefinition subPathDefinition(const PTXSubPathSpec& subPath, const Channels& pool) {
    const auto code = formatCode(subPath.format);
    if (!code) throw PTXFeatureWriterError::invalidInput("Unknown CR sub-path format: {}", subPath.format);
    const auto base = mapPoolIndices(subPath.channels, pool);
    if (!base) {
        throw PTXFeatureWriterError::invalidInput("CR sub-path '{}' references chan index out of CR's pool ({} slots)",
                                                  subPath.name, pool.size());
    }
    const auto heights = mapPoolIndices(subPath.heightChannels, pool);
    if (!heights) {
        throw PTXFeatureWriterError::invalidInput("CR sub-path '{}' references height-chan index out of CR's pool",
                                                  subPath.name);
    }
    const HeightFormat* heightFormat = heights->empty() ? nullptr : findHeightFormat(subPath.format);
    // A sub-path without height channels, or of a format that has no height format, repeats its
    // own code in both further groups.
    const uint8_t heightCode = heightFormat ? heightFormat->pFlag : *code;
    return {subPath.name,
            randomBytes<sizeof(Identifier)>(),
            {{*code, *base}, {heightCode, *heights}, {heightCode, {}}},
            ParentPath{controlRoomIdentifier, 1}};
}

}  // namespace

std::vector<Bytes> stereoControlRoomBlocks() {
    IOSetup setup;
    const auto add = [&](const PathDefinition& path, std::string_view format) {
        setup.definitions.push_back({makePathDefinitionBlock(path)});
        setup.entries.push_back({makeIOEntryBlock(busEntry(path, format))});
    };
    setup.entries.push_back(makeDeviceOutputEntry(controlRoomName));
    add(controlRoomPath(stereoPair(), controlRoomName), "stereo");
    uint8_t channel = 0;
    for (const std::string_view name : monoSubPathNames) {
        // The counter serves as both the channel and the serial of the identifier: the first name
        // gets 1 and the second gets 2.
        ++channel;
        add({std::string(name), relatedIdentifier(channel), *allocateChannels("mono", channel),
             ParentPath{controlRoomIdentifier, 1}},
            "mono");
    }
    return {setup.definitionsBlock(), setup.entriesBlock(),
            ioSettingsBlock(controlRoomName, controlRoomIdentifier, deviceOutputIdentifier)};
}

void removeCRSubPaths(Bytes& image) { removePaths(image, monoSubPathNames); }

void upgradeCR(Bytes& image, const PTXSessionSpec& spec) {
    const std::string format = spec.crFormat.value_or("stereo");
    // A missing format counts as stereo, and both stereo and mono leave the image unchanged.
    if (format == "stereo" || format == "mono") return;
    const auto channels = allocateChannels(format, 1);
    if (!channels) throw PTXFeatureWriterError::invalidInput("Unknown CR format: {}", format);

    // No bus has been added yet, so these are all the paths there are.
    const PathDefinition controlRoom = controlRoomPath(*channels, headphonesName);
    IOSetup setup;
    setup.definitions = {{makePathDefinitionBlock(controlRoom)}};
    setup.entries = {makeDeviceOutputEntry(headphonesName), makeCROutputEntry(controlRoom, format)};
    for (const PTXSubPathSpec& subPath : chosenSubPaths(spec)) {
        const PathDefinition path = subPathDefinition(subPath, channels->pool());
        setup.definitions.push_back({makePathDefinitionBlock(path)});
        // Each sub-path gets a definition, but an I/O entry is added only if a track plays through
        // it or the spec marks it as routed.
        if (subPath.isRouted) setup.entries.push_back({makeIOEntryBlock(busEntry(path, subPath.format))});
    }
    setup.storeIn(image);
    patchInputPaths(image, controlRoomIdentifier, headphonesName);
}

void removeControlRoom(Bytes& image) {
    removePaths(image, controlRoomPathNames);
    clearMonitorReferences(image, controlRoomIdentifier);
}

}  // namespace quorvel::ptx::write
