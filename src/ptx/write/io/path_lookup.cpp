#include "ptx/write/io/path_lookup.hpp"

#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx {
namespace {

constexpr uint8_t code71 = 14;
constexpr uint8_t code714AndWider = 10;
constexpr uint8_t code702 = 16;
constexpr uint8_t code712 = 17;

/// A u32 count and that many u16 channel numbers.
struct ChannelList {
    uint32_t count;
    size_t end;
};

std::optional<ChannelList> readChannels(const Block& definition, size_t at) {
    const Field<uint32_t> field{at};
    const auto count = definition.read(field);
    if (!count) return std::nullopt;
    return ChannelList{*count, field.end() + sizeof(uint16_t) * *count};
}

/// Behind its mappings, a definition lists its height channels in two groups with a code each.
void readLayoutCodes(BusInfo& info, const Block& mappings) {
    const Block& definition = info.definition;
    const Field<uint8_t> firstCode{definition.endOf(mappings) + pathDefinition::mappingsToFirstGroup};
    const auto first = readChannels(definition, firstCode.end());
    if (!first) return;
    const Field<uint8_t> secondCode{first->end + pathDefinition::firstToSecondGroup};
    const auto second = readChannels(definition, secondCode.end());
    const int64_t heights = second ? int64_t{first->count} + second->count : 0;
    if (heights == 0) return;

    info.subLayoutCode = definition.read(secondCode);
    if (info.formatCode == code71 && heights == 2) {
        info.layoutCode = code712;
    } else if (info.formatCode == code714AndWider) {
        info.layoutCode = clampedTo<uint8_t>(code702 + heights / 2);
    } else if (const auto code = definition.read(firstCode); code == code702 || code == code712) {
        info.layoutCode = code;
    }
}

std::optional<BusInfo> readBusInfo(const Block& definition, size_t nameEnd, int64_t ordinal) {
    const auto channels = readChannels(definition, nameEnd);
    if (!channels) return std::nullopt;
    const auto identifier = readIdentifier(definition.payload, channels->end + pathDefinition::identifier);
    if (!identifier) return std::nullopt;

    BusInfo info{.definition = definition,
                 .ordinal = ordinal,
                 .formatCode = definition.read(pathDefinition::format).value_or(0),
                 .pathID = *identifier};
    const size_t parent = channels->end + pathDefinition::parentIdentifier;
    if (definition.read(pathDefinition::anchor.from(channels->end)) != pathDefinition::topLevelAnchor &&
        matchesAt(definition.payload, parent - identifierMark.size(), identifierMark)) {
        info.secondaryID = readIdentifier(definition.payload, parent);
    }
    if (const auto mappings = definition.childAt(channels->end + pathDefinition::mappings)) {
        readLayoutCodes(info, *mappings);
    }
    return info;
}

}  // namespace

BusInfos busInfos(ByteView image) {
    BusInfos infos;
    int64_t ordinal = 0;
    for (const Block& definition : requireBlock(image, ContentType::pathDefinitions).items()) {
        ++ordinal;
        const auto name = definition.text(pathDefinition::name);
        if (!name || name->text.empty()) continue;
        if (const auto info = readBusInfo(definition, name->end, ordinal)) infos.emplace(name->text, *info);
    }
    return infos;
}

}  // namespace quorvel::ptx
