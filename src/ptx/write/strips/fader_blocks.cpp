/*
 * Assembles the bytes of fader entries, panners, path assignments and input names. `faderBlock`
 * fills one buffer between `openBlock` and `closeBlock`: the control state, the counted
 * assignments, then slots and panners in a fixed order that `faderParts` relies on to read them
 * back. A slot is a flag byte, followed by a lane block only when the flag is set.
 */
#include "ptx/write/strips/fader_blocks.hpp"

#include "model/automation.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr int64_t fullLeft = -100;
constexpr int64_t fullRight = 100;

Bytes identifierSlot(const std::optional<Identifier>& identifier) {
    // Zeros of the same length keep the fields behind the slot at the same offsets.
    return identifier ? concat(marked(*identifier)) : Bytes(identifierMark.size() + sizeof(Identifier));
}

/// A large session has a hundred thousand of these, so the lane is encoded only once.
void appendRestingSlot(Bytes& out, int64_t value) {
    static const Bytes atZero = filledSlot(restingLaneBlock(0));
    // Taken before the append, while `out.size()` is still where the slot's flag byte will lie;
    // the lane's payload comes after that byte and the block header. Resting lanes differ only in
    // their value, so patching it is enough. A value of 40000 is stored as 32767.
    const size_t payload = out.size() + 1 + blockHeader::length;
    append(out, atZero);
    writeLE<int16_t>(out, payload + laneRecord::firstValue, clampedTo<int16_t>(value));
}

Bytes controlStateBlock(const FaderSpec& fader) {
    Bytes controls(controlState::length);
    writeField(controls, controlState::postFader, !fader.preFader);
    writeField(controls, controlState::muted, fader.muted);
    for (const size_t copy : {size_t{0}, controlState::secondCopy}) {
        writeField(controls, controlState::pan.from(copy), clampedTo<int32_t>(fader.left.restingPan));
        writeField(controls, controlState::rightPan.from(copy), clampedTo<int32_t>(fader.right.restingPan));
    }
    return block(ContentType::controlState, 14, controls, u32(50), u32(50));
}

}  // namespace

Bytes assignmentBlock(const Assignment& assignment, size_t minimumSpan) {
    // Missing codes fall back in a chain: format code 3 alone is written as 3, 3, 3, and with
    // layout code 5 as 3, 5, 5.
    const uint8_t layout = assignment.layoutCode.value_or(assignment.formatCode);
    Bytes payload = concat(u16(assignment.ordinal, "path number"), u8(assignment.active),
                           u8(assignment.active && assignment.trackIsActive), u32(0), marked(assignment.identifier),
                           u32(0), identifierSlot(assignment.parentIdentifier), text(assignment.name),
                           u8(assignment.formatCode), u8(layout), i64(-1), u8(0), i32(-1), raw(0x00, 0x0C),
                           u8(assignment.subLayoutCode.value_or(layout)), u8(0));
    // `minimumSpan` includes the block header. A longer payload is not cut.
    if (blockHeader::length + payload.size() < minimumSpan) payload.resize(minimumSpan - blockHeader::length);
    return block(ContentType::assignment, 9, payload);
}

Bytes outputListBlock(const std::vector<Bytes>& assignments) {
    const auto count = u32(std::ssize(assignments));
    const auto channelCounts = concat(u16(2), u16(2));
    // Eight bytes for each assignment after the first: 3 give 16, 1 gives none. The check for an
    // empty list keeps the unsigned subtraction from wrapping.
    const auto padding = zeros(assignments.empty() ? 0 : 8 * (assignments.size() - 1));
    const auto outputs = mapped(assignments, [&](const Bytes& output) { return concat(output, channelCounts); });
    const std::vector<Bytes> widths(assignments.size(), block(ContentType::outputWidths, 2, channelCounts, zeros(3)));
    return block(ContentType::outputList, 4, u32(0), u32(0), u32(1), u32(0), u32(0), count, i32(-1), count, outputs,
                 padding, u32(1), u32(0), u8(0), count, i32(-1), count, widths, padding, u8(1));
}

Bytes inputAssignment(std::string_view name, const std::optional<Identifier>& identifier, uint8_t formatCode) {
    return concat(text(name), u32(0), identifierSlot(identifier), u8(0), u8(formatCode), u32(0), u8(0));
}

int64_t restingValue(size_t slot, int64_t restingPan) {
    // Slots 0 and 1 rest at the pan, 2 to 7 at 100, 8 and 9 at 0, and 10 at 1. `at` throws for a
    // slot past the table.
    return std::array<int64_t, pannerSlotCount>{restingPan, restingPan, 100, 100, 100, 100, 100, 100, 0, 0, 1}.at(slot);
}

Bytes filledSlot(ByteView lane) { return concat(u8(true), lane); }

FaderSpec pannedFader(std::string_view trackFormat, bool isSurround) {
    const size_t lanes = isSurround ? pannerSlotCount : 1;
    // `.right = {}` has to be written out: left to its default, the member would be `shortPanner`
    // with two lanes instead of none.
    if (trackFormat != "stereo") return {.left = {lanes, 0}, .right = {}};
    return {.left = {lanes, fullLeft}, .right = {lanes, fullRight}};
}

Bytes pannerBlock(const PannerShape& panner) {
    Bytes out;
    const size_t start = openBlock(out, ContentType::panner, 2);
    for (size_t slot = 0; slot < panner.lanes; ++slot) appendRestingSlot(out, restingValue(slot, panner.restingPan));
    // A slot without a lane is a lone zero flag. Too many lanes never get as far as this
    // subtraction, as `restingValue` throws first.
    appendZeros(out, pannerSlotCount - panner.lanes);
    closeBlock(out, start);
    return out;
}

Bytes faderBlock(const FaderSpec& fader) {
    constexpr int64_t unityGain = 0;
    constexpr int64_t audible = 0;
    Bytes out;
    const size_t start = openBlock(out, ContentType::faderEntry, 6);
    appendParts(out, controlStateBlock(fader), u16(std::ssize(fader.assignments)), fader.assignments);
    appendRestingSlot(out, unityGain);
    appendRestingSlot(out, audible);
    if (fader.hasLFE) {
        appendRestingSlot(out, silentGainTenths);
    } else {
        // The slot keeps its flag byte, so a reader still finds the panners in order.
        appendPart(out, u8(false));
    }
    appendParts(out, pannerBlock(fader.left), pannerBlock(fader.right));
    appendRestingSlot(out, unityGain);  // The trim.
    appendParts(out, zeros(8), block(ContentType{0x485A}, 1, zeros(5)));
    closeBlock(out, start);
    return out;
}

}  // namespace quorvel::ptx::write
