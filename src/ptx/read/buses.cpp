/*
 * Reads the I/O setup: first the outputs of the device, then the path definitions, which become
 * buses. The outputs are indexed by identifier on the way, so that each bus can be bound to one of
 * them. `readDetails` completes a bus from the bytes behind its first channel list, where each
 * part's position depends on the end of the one before. Sub-paths find their parents in a last
 * pass, once every definition has been read.
 */
#include "ptx/read/buses.hpp"

#include "model/channel_format.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

using IndexByIdentifier = std::map<Identifier, int64_t>;

std::optional<int64_t> lookUp(const IndexByIdentifier& indexes, const Block& block, size_t at) {
    const auto identifier = readIdentifier(block.payload, at);
    const int64_t* index = identifier ? findValue(indexes, *identifier) : nullptr;
    return index ? std::optional(*index) : std::nullopt;
}

/// What path definitions and I/O entries open with.
struct NamedChannels {
    std::string name;
    NumberList channels;
};

// The channel list starts where the name ends, so an unreadable name leaves nowhere to look for
// it, and the whole entry counts as unreadable.
std::optional<NamedChannels> readNamedChannels(const Block& block, size_t at) {
    auto name = readName(block, at);
    auto channels = name ? readChannels(block, name->end) : std::nullopt;
    if (!channels) return std::nullopt;
    return NamedChannels{std::move(name->text), std::move(*channels)};
}

std::vector<ZelHardwarePath> readDeviceOutputs(const PTXParser& parser, IndexByIdentifier& indexes) {
    auto entries = parser.items(ContentType::ioList, ContentType::ioEntry);
    // A second list can follow the counted one.
    const size_t count = readOrZero(parser.find(ContentType::ioList).value_or(Block{}), listCount);
    // The count only shortens the list: 10 entries with a count of 8 leave 8, while a count of 12
    // leaves all 10. Without a list the count is 0.
    entries.resize(std::min(entries.size(), count));

    std::vector<ZelHardwarePath> outputs;
    for (const Block& entry : entries) {
        if (IOEntryKind{readOrZero(entry, ioEntry::kind)} != IOEntryKind::output) continue;
        auto output = readNamedChannels(entry, ioEntry::name);
        if (!output) continue;
        // The index holds the place among the outputs kept, not among all entries. Of two outputs
        // with one identifier the first is found; one whose identifier does not read is still
        // listed, but no bus can be bound to it.
        if (const auto identifier = readIdentifier(entry.payload, output->channels.end + ioEntry::identifier)) {
            indexes.emplace(*identifier, std::ssize(outputs));
        }
        outputs.push_back({std::move(output->name), std::move(output->channels.values)});
    }
    return outputs;
}

/// A path remembers the outputs of every device it has met; the first is that of the current one.
void readBinding(const Block& mappings, const IndexByIdentifier& outputs, ZelBus& bus) {
    const auto mapping = mappings.items(ContentType::deviceMapping).first();
    const auto name = mapping ? readName(*mapping, deviceMapping::name) : std::nullopt;
    if (!name) return;
    if (!name->text.empty()) bus.hwBindingName = name->text;
    bus.hwPathIndex = lookUp(outputs, *mapping, deviceMapping::identifier);
    bus.isDefaultMonitor = mapping->read(deviceMapping::isDefaultMonitor.from(name->end)) == 1;
}

/// Adds the channels of the two extra groups; returns the last group code, if they have any channels.
std::optional<uint8_t> readHeightGroups(const Block& definition, size_t at, ZelBus& bus) {
    // The groups follow each other, each a gap, a code byte and a channel list, so `at` moves to
    // the end of one before the next is sought. If a list does not read, the slots gathered so far
    // stay. A path of 6 slots with groups of 2 and 2 ends with 10 and returns the second group's
    // code.
    const size_t baseChannels = bus.deviceSlots.size();
    std::optional<uint8_t> lastCode;
    for (const size_t gap : {pathDefinition::mappingsToFirstGroup, pathDefinition::firstToSecondGroup}) {
        const Field<uint8_t> code{at + gap};
        auto channels = readChannels(definition, code.end());
        if (!channels) break;
        lastCode = definition.read(code);
        at = channels->end;
        appendAll(bus.deviceSlots, std::move(channels->values));
    }
    return bus.deviceSlots.size() > baseChannels ? lastCode : std::nullopt;
}

std::string_view pathFormat(uint8_t code, std::optional<uint8_t> groupCode, int64_t channels) {
    const auto base = baseFormat(code);
    for (const HeightFormat& height : heightFormats()) {
        // A known group code decides the format before anything else is looked at.
        if (groupCode == height.t2Marker) return height.name;
    }
    // The base format stands if a group code accounts for further channels or if it has room for
    // them all. A two-channel base with 8 channels and no group code falls through to the search
    // for an 8-channel format on the same base.
    if (base && (groupCode || channelCount(*base) >= channels)) return *base;
    // All channels stand in one list, or the code is unknown.
    for (const ChannelFormat& format : channelFormats()) {
        if (format.channels == channels && (!base || baseFormat(*formatCode(format.name)) == base)) return format.name;
    }
    return base.value_or("stereo");
}

/// `tail` lies behind the path's first list of channels.
void readDetails(const Block& definition, size_t tail, const IndexByIdentifier& outputs, ZelBus& bus) {
    bus.isPhysicalOutput = definition.read(pathDefinition::isPhysicalOutput.from(tail)) == 1;
    std::optional<uint8_t> groupCode;
    if (const auto mappings = definition.childAt(tail + pathDefinition::mappings)) {
        readBinding(*mappings, outputs, bus);
        groupCode = readHeightGroups(definition, definition.endOf(*mappings), bus);
    }
    // Counted only now, as `readHeightGroups` may have added slots.
    bus.channels = std::ssize(bus.deviceSlots);
    bus.format = pathFormat(readOrZero(definition, pathDefinition::format), groupCode, bus.channels);
}

}  // namespace

PTXPaths readPaths(const PTXParser& parser) {
    IndexByIdentifier outputs;
    PTXPaths paths{.hardwarePaths = readDeviceOutputs(parser, outputs)};

    IndexByIdentifier topLevel;
    std::vector<std::pair<size_t, Identifier>> subPaths;
    for (const Block& definition : parser.items(ContentType::pathDefinitions, ContentType::pathDefinition)) {
        auto path = readNamedChannels(definition, pathDefinition::name);
        if (!path) continue;
        const size_t tail = path->channels.end;
        const auto identifierAt = [&](size_t at) {
            return readIdentifier(definition.payload, tail + at).value_or(Identifier{});
        };

        ZelBus bus{.name = std::move(path->name),
                   .id = std::ssize(paths.buses),
                   .deviceSlots = std::move(path->channels.values)};
        readDetails(definition, tail, outputs, bus);
        if (definition.read(pathDefinition::anchor.from(tail)) == pathDefinition::topLevelAnchor) {
            topLevel.emplace(identifierAt(pathDefinition::identifier), *bus.id);
        } else {
            // A parent may be defined behind its sub-path, so the link waits for the last pass.
            // The bus is remembered by its index, which stays valid while the list grows.
            subPaths.emplace_back(paths.buses.size(), identifierAt(pathDefinition::parentIdentifier));
        }
        paths.buses.push_back(std::move(bus));
    }
    for (const auto& [index, parent] : subPaths) {
        // Only top-level paths are searched; a sub-path whose parent is not among them keeps no
        // parent.
        if (const int64_t* id = findValue(topLevel, parent)) paths.buses[index].parentBusId = *id;
    }
    return paths;
}

}  // namespace quorvel::ptx::read
