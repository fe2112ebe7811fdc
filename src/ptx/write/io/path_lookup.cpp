/*
 * Reads path definitions back from an image, to tell strips what they can be bound to and how high
 * the channel numbers go. One reader serves both lookups and has to follow the order in which
 * `makePathDefinitionBlock` writes the fields. The name, the channel lists and the mappings vary
 * in length, so what follows each is found from its end. A missing name, code, identifier or
 * channel raises an exception instead of giving a partial path.
 */
#include "ptx/write/io/path_lookup.hpp"

#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/io/path_blocks.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint8_t code71 = 14;
constexpr uint8_t code714AndWider = 10;
constexpr uint8_t code702 = 16;
constexpr uint8_t code712 = 17;

/// Reads a counted list of channels, and returns where it ends.
size_t readChannels(const Block& definition, size_t at, Channels& channels) {
    const Field<uint32_t> count{at};
    // The size of `channels` is the loop's counter, so it has to come in empty. A count of 2 at
    // offset 10 reads channels at 14 and 16 and returns 18.
    for (at = count.end(); channels.size() < definition.read(count); at += sizeof(uint16_t)) {
        channels.push_back(definition.read(Field<uint16_t>{at}).value());
    }
    return at;
}

size_t readGroup(const Block& definition, size_t at, ChannelGroup& group) {
    const Field<uint8_t> code{at};
    group.code = definition.read(code).value();
    return readChannels(definition, code.end(), group.channels);
}

/// All but the device output of a block that `makePathDefinitionBlock` made.
PathDefinition readDefinition(const Block& definition) {
    PathDefinition path;
    const StoredText name = definition.text(pathDefinition::name).value();
    path.name = name.text;
    path.channels.base.code = definition.read(pathDefinition::format).value();
    const size_t fields = readChannels(definition, name.end, path.channels.base.channels);
    const auto identifierAt = [&](size_t at) { return readIdentifier(definition.payload, fields + at).value(); };
    path.identifier = identifierAt(pathDefinition::identifier);
    const auto anchor = definition.read(pathDefinition::anchor.from(fields));
    // The anchor alone decides whether there is a parent; with a top-level one, the parent's
    // identifier is not read.
    if (anchor != pathDefinition::topLevelAnchor)
        path.parent = {identifierAt(pathDefinition::parentIdentifier), anchor};

    // The mappings are longer when the path feeds a device, so the groups are found from the end
    // of that block.
    const size_t mappingsEnd = definition.endOf(definition.childAt(fields + pathDefinition::mappings).value());
    const size_t firstEnd =
        readGroup(definition, mappingsEnd + pathDefinition::mappingsToFirstGroup, path.channels.first);
    readGroup(definition, firstEnd + pathDefinition::firstToSecondGroup, path.channels.second);
    return path;
}

std::optional<uint8_t> layoutCodeOf(const PathChannels& channels) {
    const size_t heights = channels.extra().size();
    // Holds for exactly two height channels; with another number, a base of code 14 is left to the
    // check of the first group.
    if (channels.base.code == code71 && heights == 2) return code712;
    // Each further pair of height channels raises the code by one: 2 give 17, 4 give 18, 6 give
    // 19.
    if (channels.base.code == code714AndWider) return clampedTo<uint8_t>(code702 + heights / 2);
    if (channels.first.code == code702 || channels.first.code == code712) return channels.first.code;
    return std::nullopt;
}

BusInfo busInfoOf(const Block& definition, int64_t ordinal) {
    const PathDefinition path = readDefinition(definition);
    BusInfo info{
        .definition = definition, .ordinal = ordinal, .formatCode = path.channels.base.code, .pathID = path.identifier};
    if (path.parent) info.secondaryID = path.parent->identifier;
    if (!path.channels.extra().empty()) {
        info.layoutCode = layoutCodeOf(path.channels);
        info.subLayoutCode = path.channels.second.code;
    }
    return info;
}

}  // namespace

BusInfos busInfos(ByteView image) {
    BusInfos infos;
    int64_t ordinal = 0;
    for (const Block& definition : requireBlock(image, ContentType::pathDefinitions).items()) {
        // Counted before the name is checked, so a definition without a name still takes a place:
        // behind one at 2, the next is 3.
        ++ordinal;
        const auto name = definition.text(pathDefinition::name);
        // `emplace` doesn't replace an entry, which is what lets the first of several equal names
        // win.
        if (name && !name->text.empty()) infos.emplace(name->text, busInfoOf(definition, ordinal));
    }
    return infos;
}

uint16_t highestPathChannel(ByteView image) {
    uint16_t highest = 0;
    for (const Block& definition : requireBlock(image, ContentType::pathDefinitions).items()) {
        // Definitions without a name count here too, unlike in `busInfos`.
        for (const uint16_t channel : readDefinition(definition).channels.pool()) highest = std::max(highest, channel);
    }
    return highest;
}

}  // namespace quorvel::ptx::write
