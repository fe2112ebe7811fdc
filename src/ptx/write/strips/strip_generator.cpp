#include "ptx/write/strips/strip_generator.hpp"

#include "model/channel_format.hpp"
#include "platform/random.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/io/control_room.hpp"
#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "ptx/write/strips/view_blocks.hpp"

namespace quorvel::ptx::write {

using namespace format;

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

int64_t firstStripNumber(int64_t trackIndex) { return trackIndex * numbersPerStrip + 1; }

/// Ten numbers that no other strip shares.
Bytes stripNumbers(int64_t trackIndex) {
    Bytes out = concat(raw(1, 1), u16(numbersPerStrip));
    for (int64_t i = 0; i < numbersPerStrip; ++i) appendPart(out, u32(firstStripNumber(trackIndex) + i));
    return out;
}

/// Ten random identities that no other strip shares, behind `gap` zero bytes.
Bytes stripIdentities(size_t gap) {
    constexpr size_t identityLength = 16;
    return concat(i32(-1), zeros(gap), u16(0x7FFF), u16(numbersPerStrip),
                  randomBytes<numbersPerStrip * identityLength>());
}

/// The numbers and the identities, with the input, which is none, between them.
Bytes numbersAndInput(int64_t trackIndex) {
    return concat(stripNumbers(trackIndex), u32(0), u32(8), u8(0), inputAssignment({}, {}, 0), stripIdentities(1));
}

/// A track that is given no output has none: it is not heard through the control room. The panners are those for the
/// control room; an output wider than stereo widens them.
FaderSpec ownFaderSpec(const StripSpec& strip) {
    const bool isPanned = strip.format == "mono" || strip.format == "stereo";
    FaderSpec fader = isPanned ? pannedFader(strip.format, false) : FaderSpec{};
    if (strip.hasOutput) {
        fader.assignments = {assignmentBlock(
            {.name = controlRoomName, .ordinal = 1, .identifier = controlRoomIdentifier, .formatCode = 1})};
    }
    return fader;
}

/// What the body of an audio strip and an instrument strip begin with: head, format, inserts, fader and the count of
/// the sends, which the strip holds only once they are assigned.
Bytes mixerParts(const StripSpec& strip, const FaderSpec& fader) {
    static const Bytes inserts = emptyInserts();
    constexpr bool active = true;
    constexpr uint16_t sendCount = 0;
    return concat(headBlock(strip), u8(formatCode(strip.format).value_or(0)), u16(noNumber), u8(active), inserts,
                  faderBlock(fader), u16(sendCount));
}

Bytes bodyBlock(const StripSpec& strip) {
    const auto format = u8(formatCode(strip.format).value_or(0));
    const FaderSpec fader = ownFaderSpec(strip);
    return block(ContentType::stripBody, 15, mixerParts(strip, fader), numbersAndInput(strip.trackIndex), u8(0), format,
                 u16(0), u16(1), format, zeros(43), outputListBlock(fader.assignments));
}

Bytes audioStrip(const StripSpec& strip) {
    const auto playlist = u32(strip.playlistIndex);
    return block(ContentType::audioStrip, 6, bodyBlock(strip), playlist, u16(1), playlist, u16(noNumber),
                 audioViewBlock(strip.trackNumber), u32(0), u8(2), zeros(12), playlist, u8(1), zeros(14), u8(1));
}

Bytes auxStrip(const StripSpec& strip) {
    return block(ContentType::auxStrip, 1, bodyBlock(strip), auxViewBlock(strip.trackNumber));
}

/// The MIDI controls of an instrument strip, as sessions hold them: they repeat the strip's first number.
Bytes instrumentControlsBlock(int64_t trackIndex) {
    const Bytes volumeAndPan = concat(i64(96), u32(64));
    const Bytes state = block(ContentType{0x2036}, 4, volumeAndPan, u32(firstStripNumber(trackIndex)),
                              raw(0x80, 0xFF, 0x00, 0xC0), u16(1), volumeAndPan);
    return block(ContentType::midiControls, 1, state, u8(true), restingTickLaneBlock(0));
}

/// An instrument strip is laid out as one that holds no list of outputs: mixer parts, numbers, the playlists and the
/// view, the MIDI controls, then the input and the identities. Its sends are those of an audio strip.
Bytes instrumentStrip(const StripSpec& strip) {
    const auto playlist = u32(strip.playlistIndex);
    return block(ContentType::instrumentStrip, 9, mixerParts(strip, ownFaderSpec(strip)),
                 stripNumbers(strip.trackIndex), zeros(8), playlist, u16(1), playlist, u8(1),
                 midiViewBlock(strip.trackNumber), zeros(8), block(ContentType{0x206F}, 2, u32(1)),
                 instrumentControlsBlock(strip.trackIndex), u8(0), inputAssignment({}, {}, 0), stripIdentities(2),
                 u8(1), playlist, u8(1), u8(0));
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
    if (strip.kind == ZelTrackKind::instrument) return instrumentStrip(strip);
    if (strip.kind.holdsMIDI()) return midiStrip(strip);
    if (strip.kind == ZelTrackKind::aux || strip.kind == ZelTrackKind::routingFolder) return auxStrip(strip);
    return audioStrip(strip);
}

Bytes nameRecordBlock(std::string_view name, const Identifier& identifier, NameOwner owner) {
    const auto id = marked(identifier);
    return block(ContentType::nameRecord, 9, text(name), raw(owner, 0, 1), u32(0), id, u32(0), id, zeros(8), u8(1),
                 zeros(36), block(ContentType{0x4301}, 1, zeros(32)), u32(0), id, u16(0));
}

}  // namespace quorvel::ptx::write
