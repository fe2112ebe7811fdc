#include "ptx/write/strips/strip_generator.hpp"

#include "model/channel_format.hpp"
#include "platform/random.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/io/control_room.hpp"
#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "ptx/write/strips/view_blocks.hpp"

namespace quorvel::ptx {
namespace {

constexpr int64_t insertSlotCount = 11;
constexpr int64_t numbersPerStrip = 10;
constexpr int64_t noNumber = 0xFFFF;

Bytes headBlock(const StripSpec& strip) {
    constexpr bool solo = false;
    return block(ContentType::stripHead, 3, nameRecordBlock(strip.name, strip.identifier), u8(solo), u32(1), u16(1));
}

Bytes emptyInserts() {
    const Bytes slot = block(ContentType::emptyInsert, 1, block(ContentType{0x2626}, 1));
    return block(ContentType::insertSlots, 1, u16(insertSlotCount), std::vector<Bytes>(insertSlotCount, slot));
}

Bytes unusedSends() {
    const Bytes send = faderBlock({.left = {.lanes = 1}, .right = {.lanes = 0}});
    Bytes out = concat(u16(sendSlotCount));
    for (int64_t slot = 0; slot < sendSlotCount; ++slot) appendParts(out, u16(slot), send);
    return out;
}

/// Ten numbers and ten random identities that no other strip shares, with the input, which is none, between them.
Bytes numbersAndInput(int64_t trackIndex) {
    constexpr size_t identityLength = 16;
    Bytes out = concat(raw(1, 1), u16(numbersPerStrip));
    for (int64_t i = 1; i <= numbersPerStrip; ++i) appendPart(out, u32(trackIndex * numbersPerStrip + i));
    appendParts(out, u32(0), u32(8), u8(0), inputAssignment({}, {}, 0), i32(-1), u8(0), u16(0x7FFF),
                u16(numbersPerStrip), randomBytes<numbersPerStrip * identityLength>());
    return out;
}

/// Whether a new track feeds the control room even when it is given no output.
bool startsWithOutput(const StripSpec& strip) {
    const bool isNarrow = !findHeightFormat(strip.format) && channelCount(strip.format) <= 6;
    return isNarrow || (strip.kind == ZelTrackKind::aux && strip.format != "7.1" && strip.format != "7.1.2");
}

FaderSpec ownFaderSpec(const StripSpec& strip) {
    FaderSpec fader = strip.format == "mono" ? monoFader() : strip.format == "stereo" ? stereoFader() : FaderSpec{};
    if (strip.hasOutput || startsWithOutput(strip)) {
        fader.assignments = {assignmentBlock(
            {.name = controlRoomName, .ordinal = 1, .identifier = controlRoomIdentifier, .formatCode = 1})};
    }
    return fader;
}

Bytes bodyBlock(const StripSpec& strip) {
    static const Bytes inserts = emptyInserts();
    static const Bytes sends = unusedSends();
    constexpr bool active = true;
    const auto format = u8(formatCode(strip.format).value_or(0));
    const FaderSpec fader = ownFaderSpec(strip);
    return block(ContentType::stripBody, 15, headBlock(strip), format, u16(noNumber), u8(active), inserts,
                 faderBlock(fader), sends, numbersAndInput(strip.trackIndex), u8(0), format, u16(0), u16(1), format,
                 zeros(43), outputListBlock(fader.assignments));
}

Bytes audioStrip(const StripSpec& strip) {
    const auto playlist = u32(strip.playlistIndex);
    return block(ContentType::audioStrip, 6, bodyBlock(strip), playlist, u16(1), playlist, u16(noNumber),
                 audioViewBlock(strip.trackNumber), u32(0), u8(2), zeros(12), playlist, u8(1), zeros(14), u8(1));
}

Bytes auxStrip(const StripSpec& strip) {
    return block(ContentType::auxStrip, 1, bodyBlock(strip), auxViewBlock(strip.trackNumber));
}

Bytes midiControlsBlock() {
    const Bytes volumeAndPan = concat(i64(96), u32(64));
    const Bytes state = block(ContentType{0x2036}, 7, volumeAndPan, u32(0), raw(0x80, 0xFF, 0x00, 0xC0), u16(0),
                              volumeAndPan, zeros(33));
    return block(ContentType::midiControls, 1, state, u8(true), restingTickLaneBlock(0));
}

Bytes midiStrip(const StripSpec& strip) {
    constexpr bool active = true;
    const auto playlist = u32(strip.playlistIndex);
    return block(ContentType::midiStrip, 8, headBlock(strip), playlist, u32(1), playlist, u8(active),
                 midiControlsBlock(), midiViewBlock(strip.trackNumber), zeros(8), block(ContentType{0x206F}, 2, u32(1)),
                 u8(1), playlist, u8(1), zeros(17));
}

Bytes videoStrip(const StripSpec& strip) {
    const auto playlist = u32(strip.playlistIndex);
    const bool selected = strip.playlistIndex == 0;
    return block(ContentType::videoStrip, 1, nameRecordBlock(strip.name, strip.identifier), playlist,
                 videoViewBlock(strip.trackNumber), u32(1), playlist, u8(selected), u8(0));
}

}  // namespace

Bytes makeChannelStrip(const StripSpec& strip) {
    if (strip.kind == ZelTrackKind::video) return videoStrip(strip);
    if (strip.kind.holdsMIDI()) return midiStrip(strip);
    if (strip.kind == ZelTrackKind::aux || strip.kind == ZelTrackKind::routingFolder) return auxStrip(strip);
    return audioStrip(strip);
}

Bytes nameRecordBlock(std::string_view name, const Identifier& identifier, NameOwner owner) {
    const auto id = marked(identifier);
    return block(ContentType::nameRecord, 9, text(name), raw(owner, 0, 1), u32(0), id, u32(0), id, zeros(8), u8(1),
                 zeros(36), block(ContentType{0x4301}, 1, zeros(32)), u32(0), id, u16(0));
}

}  // namespace quorvel::ptx
