/*
 * Builds the block of I/O settings and later changes it inside a finished image. The builder notes
 * where the changeable fields land as it lays the block out, and the functions that change an
 * image take those offsets from one sample block, so layout and offsets can't drift apart. Fields
 * in front of the input paths have fixed places; the one behind them is reached from the end of
 * their list, which is read from the image. Changes overwrite bytes in place, except that adding
 * input paths resizes their list as the last step.
 */
#include "ptx/write/io/io_settings.hpp"

#include <algorithm>

#include "ptx/format/codes.hpp"
#include "ptx/write/image/block_parts.hpp"
#include "ptx/write/image/image_edits.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// Marks a counter that holds no number; `writeInputPaths` counts on from 0 when it finds this
// value.
constexpr uint16_t noInputPathCounter = 0xFFFF;

/// What refers to a path: its marked identifier, or zeros.
constexpr size_t referenceLength = identifierMark.size() + sizeof(Identifier);

/// Slots of references to paths, behind their count. The first are those of the monitor paths.
constexpr int64_t pathSlotCount = 37;
constexpr size_t slotLength = referenceLength + sizeof(uint32_t);
constexpr size_t monitorSlotCount = 16;
// Lies past the first 16 slots, so `clearMonitorReferences`, which stops at slot 15, leaves it
// alone.
constexpr size_t surroundMonitorSlotIndex = 17;

/// Where `ioSettings` puts the fields that a build changes. Offsets count from the payload.
struct IOSettingsFields {
    std::array<Field<uint16_t>, 2> inputPathCounters;
    size_t monitorSlots = 0;
    size_t surroundMonitorSlot = 0;
    Field<uint32_t> inputPathCount{0};       ///< Each input path is a u32 number and a name.
    Field<uint16_t> defaultSurroundPath{0};  ///< From behind the input paths.
};

// Numbers the names from 0 in the order given, so a name put in the middle shifts the numbers
// behind it.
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
    // The count has to match the two loops: 6 codes in the first and 12 in the second, from 25 to
    // 36.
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
    // The 7 above has to match the length of this list.
    for (const int64_t columns : {2, 2, 5, 7, 2, 1, 0}) appendParts(pages, i16(-1), u16(columns), switchesOn(columns));
    return pages;
}

/// In a list of `defaultPathsByFormat`, the entry of a format.
Field<uint16_t> defaultPathOf(std::string_view format) {
    // Skips the u32 count and then one u16 for each lower code: code 3 would lie at 4 + 2 * 3 =
    // 10. A format without a code throws.
    return {sizeof(uint32_t) + sizeof(uint16_t) * formatCode(format).value()};
}

GeneratedBlock<IOSettingsFields> ioSettings(std::string_view name, const Identifier& path, const Identifier& output) {
    const auto inputPathCounter = u16(1);
    size_t countersAt = 0;
    // `countersAt` counts from the start of these bytes, not of the block, and becomes a payload
    // offset only when that of `defaultsAt` is added.
    const Bytes defaults =
        concat(unset(4), defaultPathsByFormat(11), u32(11), here(countersAt), inputPathCounter, inputPathCounter,
               unset(18), zeros(6), switchesOn(2), unset(2), u8(1), unset(4), u16(1), unset(3), u8(1), unset(2));
    Bytes slots = concat(repeated(2, marked(path), u32(0)));
    // Fills the other 35 slots with zeros, which is how a slot without a reference looks.
    slots.resize(pathSlotCount * slotLength);
    const std::string_view inputPathNames[]{name};
    size_t defaultsAt = 0;
    size_t slotsAt = 0;
    size_t countAt = 0;
    size_t pathsEnd = 0;
    size_t surroundPathsAt = 0;
    GeneratedBlock<IOSettingsFields> settings;
    // The `here` marks get their offsets while the block is laid out, so they may be used only
    // after this statement.
    settings.bytes =
        block(ContentType::ioSettings, 28, here(defaultsAt), defaults, zeros(104), marked(output), u32(pathSlotCount),
              u32(0), here(slotsAt), slots, zeros(4), here(countAt), inputPathList(inputPathNames), here(pathsEnd),
              u16(4), u32(3), switchesOn(3), defaultPathsByFormat(26), here(surroundPathsAt), defaultPathsByFormat(26),
              rendererSetup(output), pageColumns());
    const size_t counters = inPayload(defaultsAt) + countersAt;
    // `defaultSurroundPath` counts from the end of the input paths, as their names vary in length.
    // Being the difference of two marks, it needs no `inPayload`.
    settings.fields = {
        .inputPathCounters = {{{counters}, {counters + sizeof(uint16_t)}}},
        .monitorSlots = inPayload(slotsAt),
        .surroundMonitorSlot = inPayload(slotsAt) + surroundMonitorSlotIndex * slotLength,
        .inputPathCount = {inPayload(countAt)},
        .defaultSurroundPath = defaultPathOf("5.1").from(surroundPathsAt - pathsEnd),
    };
    return settings;
}

const IOSettingsFields& fields() {
    // The name and the identifiers don't matter here: the offsets kept lie in front of the names
    // or count from their end, and an identifier has one fixed length. Built once, on first use.
    static const IOSettingsFields generated = ioSettings("", {}, {}).fields;
    return generated;
}

Block settingsOf(ByteView image) { return requireBlock(image, ContentType::ioSettings); }

/// The names of the input paths, and where their list ends.
struct InputPaths {
    std::vector<std::string_view> names;
    size_t end = 0;
};

// The names are views into the image, good only until it changes.
InputPaths inputPaths(const Block& settings) {
    const Field<uint32_t> count = fields().inputPathCount;
    InputPaths paths{.end = count.end()};
    // A count that can't be read makes this comparison false, so the loop ends at once without
    // names.
    while (paths.names.size() < settings.read(count)) {
        const auto name = settings.text(paths.end + sizeof(uint32_t));
        // An unreadable name ends the list early; `end` then lies behind the last name that could
        // be read.
        if (!name) break;
        paths.names.push_back(name->text);
        paths.end = name->end;
    }
    return paths;
}

}  // namespace

Bytes ioSettingsBlock(std::string_view name, const Identifier& path, const Identifier& output) {
    return ioSettings(name, path, output).bytes;
}

void patchInputPaths(Bytes& image, const Identifier& controlRoom, std::string_view outputName) {
    clearMonitorReferences(image, controlRoom);
    const Block settings = settingsOf(image);
    for (const auto counter : fields().inputPathCounters) patch(image, settings, counter, noInputPathCounter);
    // Only the reference is overwritten; the u32 behind it in the slot keeps its value.
    patch(image, settings, fields().surroundMonitorSlot, concat(marked(controlRoom)));
    // Skips the count and the first path's number. The bytes are overwritten in place, which is
    // why the new name has to be as long as the old one: a longer one would run into what follows.
    patch(image, settings, fields().inputPathCount.end() + sizeof(uint32_t), concat(text(outputName)));
    // The end of the names is looked up in the image, since the sample block behind `fields()` has
    // a name of its own.
    patch(image, settings, fields().defaultSurroundPath.from(inputPaths(settings).end), 1);
}

void clearMonitorReferences(Bytes& image, const Identifier& path) {
    const Block settings = settingsOf(image);
    const Bytes reference = concat(marked(path));
    for (size_t slot = 0; slot < monitorSlotCount; ++slot) {
        const size_t at = fields().monitorSlots + slot * slotLength;
        // Only a slot that holds this very reference is zeroed, and the u32 behind it stays.
        if (matchesAt(settings.payload, at, reference)) patch(image, settings, at, Bytes(referenceLength));
    }
}

void writeInputPaths(Bytes& image, std::span<const InputPathRequest> requests) {
    if (requests.empty()) return;
    const Block settings = settingsOf(image);
    auto [names, end] = inputPaths(settings);
    // Requests are handled in order, so one can follow a path that an earlier one added. Two
    // behind the same path end up reversed: with A and B there, X after A and then Y after A give
    // A, Y, X, B.
    for (const auto& [name, after] : requests) {
        const auto anchor = after ? std::ranges::find(names, *after) : names.end();
        names.insert(anchor == names.end() ? anchor : anchor + 1, name);
    }
    for (const auto counter : fields().inputPathCounters) {
        // Two new paths turn a counter of 1 into 3, and the marker 0xFFFF into 2.
        const size_t before = settings.read(counter) == noInputPathCounter ? 0 : settings.read(counter).value_or(0);
        patch(image, settings, counter, narrow<uint16_t>(before + requests.size(), "number of input paths"));
    }
    ImageEdits edits;
    const size_t listAt = fields().inputPathCount.offset;
    // `names` holds views into the image, so the new list is built from them before `applyTo`
    // changes any lengths.
    edits.splice(settings, listAt, end - listAt, inputPathList(names));
    edits.applyTo(image);
}

}  // namespace quorvel::ptx::write
