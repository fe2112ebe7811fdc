#include "ptx/write/io/io_settings.hpp"

#include <algorithm>

#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/templates/template_parts.hpp"

namespace quorvel::ptx {
namespace {

constexpr Field<uint16_t> inputPathCounters[]{{34}, {36}};
constexpr uint16_t noInputPathCounter = 0xFFFF;

/// Slots that refer to a path by its marked identifier, or hold zeros.
constexpr size_t monitorSlots = 203;
constexpr size_t monitorSlotCount = 16;
constexpr size_t slotLength = 16;
constexpr size_t referenceLength = identifierMark.size() + sizeof(Identifier);
constexpr size_t surroundMonitorSlot = 475;

/// The count of the input paths. Each is a u32 number and a name.
constexpr Field<uint32_t> inputPathCount{799};
constexpr size_t firstInputPathName = inputPathCount.end() + sizeof(uint32_t);
constexpr Field<uint16_t> defaultSurroundPath{894};

Block settingsOf(ByteView image) { return requireBlock(image, ContentType::ioSettings); }

Bytes inputPathList(std::span<const std::string_view> names) {
    Bytes list = concat(u32(std::ssize(names)));
    int64_t number = 0;
    for (const std::string_view name : names) appendParts(list, u32(number++), text(name));
    return list;
}

/// For each channel format, the path to use by default; none is chosen.
Bytes defaultPathsByFormat(int64_t formats) { return concat(u32(formats), unset(2 * formats)); }

/// The formats that the renderer can be monitored in, each with whether it has height channels of its own.
Bytes monitorFormats() {
    Bytes formats = concat(u32(18));
    for (const uint8_t code : {1, 2, 6, 14, 16, 17}) appendPart(formats, raw(code, 0));
    for (uint8_t code = 25; code <= 36; ++code) appendPart(formats, raw(code, 1));
    return formats;
}

/// What each of the renderer's 128 inputs is: ten channels of a bed, then objects.
Bytes rendererInputs(size_t spareBytes) {
    return concat(repeated(10, u32(9), text("7.1.2"), zeros(spareBytes)),
                  repeated(118, u32(1), text("Object"), zeros(spareBytes)));
}

Bytes rendererSetup(const Identifier& output) {
    const Bytes options = concat(u32(3), raw(0, 1, 1, 1, 3, 1));
    const Bytes outputs = concat(u32(3), repeated(4, u16(4), switchesOn(3)), u32(0), marked(output));
    const Bytes reRenders = concat(u32(4), repeated(5, u16(6), switchesOn(4)), zeros(16));
    return concat(outputs, options, monitorFormats(), reRenders, options, rendererInputs(0), raw(0, 0, 1),
                  rendererInputs(4), u16(0), options, u32(37), zeros(37));
}

/// Which columns each page of the I/O Setup window shows.
Bytes pageColumns() {
    Bytes pages = concat(u32(7));
    for (const int64_t columns : {2, 2, 5, 7, 2, 1, 0}) appendParts(pages, i16(-1), u16(columns), switchesOn(columns));
    return pages;
}

}  // namespace

Bytes ioSettingsBlock(std::string_view name, const Identifier& path, const Identifier& output) {
    const Bytes defaults = concat(unset(4), defaultPathsByFormat(11), u32(11), u16(1), u16(1), unset(18), zeros(6),
                                  switchesOn(2), unset(2), u8(1), unset(4), u16(1), unset(3), u8(1), unset(2));
    const Bytes slots = concat(repeated(2, marked(path), u32(0)), zeros(inputPathCount.offset - monitorSlots - 32));
    const std::string_view inputPaths[]{name};
    return block(ContentType::ioSettings, 28, defaults, zeros(104), marked(output), u32(37), u32(0), slots,
                 inputPathList(inputPaths), u16(4), u32(3), switchesOn(3), repeated(2, defaultPathsByFormat(26)),
                 rendererSetup(output), pageColumns());
}

void patchInputPaths(Bytes& image, const Identifier& controlRoom, std::string_view outputName) {
    clearMonitorReferences(image, controlRoom);
    const Block settings = settingsOf(image);
    for (const auto counter : inputPathCounters) patch(image, settings, counter, noInputPathCounter);
    patch(image, settings, surroundMonitorSlot, concat(marked(controlRoom)));
    patch(image, settings, firstInputPathName, concat(text(outputName)));
    patch(image, settings, defaultSurroundPath, 1);
}

void clearMonitorReferences(Bytes& image, const Identifier& path) {
    const Block settings = settingsOf(image);
    const Bytes reference = concat(marked(path));
    for (size_t slot = 0; slot < monitorSlotCount; ++slot) {
        const size_t at = monitorSlots + slot * slotLength;
        if (matchesAt(settings.payload, at, reference)) patch(image, settings, at, Bytes(referenceLength));
    }
}

void writeInputPaths(Bytes& image, std::span<const InputPathRequest> requests) {
    if (requests.empty()) return;
    const Block settings = settingsOf(image);
    std::vector<std::string_view> names;
    size_t end = inputPathCount.end();
    while (names.size() < settings.read(inputPathCount)) {
        const auto name = settings.text(end + sizeof(uint32_t));
        if (!name) break;
        names.push_back(name->text);
        end = name->end;
    }
    for (const auto& [name, after] : requests) {
        const auto anchor = after ? std::ranges::find(names, *after) : names.end();
        names.insert(anchor == names.end() ? anchor : anchor + 1, name);
    }
    for (const auto counter : inputPathCounters) {
        const size_t before = settings.read(counter) == noInputPathCounter ? 0 : settings.read(counter).value_or(0);
        patch(image, settings, counter, narrow<uint16_t>(before + requests.size(), "number of input paths"));
    }
    ImageEdits edits;
    edits.splice(settings, inputPathCount.offset, end - inputPathCount.offset, inputPathList(names));
    edits.applyTo(image);
}

}  // namespace quorvel::ptx
