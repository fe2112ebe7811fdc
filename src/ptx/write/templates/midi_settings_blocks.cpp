/*
 * Builds the blocks with a new session's MIDI settings from constants, taking nothing from the
 * session. midiSettingsBlocks returns them in a set order, and most are nested from smaller blocks
 * made by the helpers. The quantize settings and the event filter serve several blocks, so a
 * change to either helper shows in each of them. Values carry no labels in the bytes, so changing
 * the width of one, or the length of a run of zeros, shifts whatever follows it in its block.
 */
#include "ptx/write/templates/template_parts.hpp"
#include "timing/tempo.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A length of time in ticks.
auto ticks(int64_t count) { return amountIn(PositionUnit::ticks, count); }

// Shared by the Event Operations window (options 0x05, strength 100) and the real-time properties
// (options 0x45, strength 0). The two option values differ in the bit 0x40.
Bytes quantizeSettings(uint8_t options, int64_t strength) {
    // A quarter note holds four sixteenths. The division is by 4.0 so that the result is already
    // the double that f64 writes, and half of it is a thirty-second note.
    constexpr double sixteenthNote = ticksPerQuarterNote / 4.0;
    return unnamedBlock(0x103D, 4, u32(options), f64(sixteenthNote), f64(sixteenthNote / 2), u32(5), u32(3), u32(2),
                        i64(strength), i64(100), i64(100), raw(1, 0, 0));
}

Bytes durationSettings() {
    // Lengths of time go through ticks() and so carry their unit, while the bare i64 values among
    // them, such as 100 and 50, are written without one.
    const auto noTime = ticks(0);
    const auto oneTick = ticks(1);
    return unnamedBlock(0x103E, 3, u32(0), u32(1), oneTick, repeated(5, noTime), i64(100), i64(50), oneTick, noTime,
                        noTime, oneTick, oneTick, noTime, u32(50), i64(200), noTime, oneTick, ticks(9999), ticks(959),
                        u32(50), oneTick, noTime, oneTick, noTime, u32(1), u32(6), u32(9));
}

Bytes velocitySettings() {
    return unnamedBlock(0x103F, 1, u32(1), u32(1), u32(64), u32(1), u32(1), u32(200), u32(1), u32(127), u32(1),
                        i64(400), u32(1), i64(127));
}

Bytes grooveSettings() {
    // The groove is a block of its own inside the settings, placed after its name.
    const Bytes groove = unnamedBlock(0x1042, 1, raw(4, 4), u32(100), u16(100), u8(1), zeros(29));
    return unnamedBlock(0x1041, 2, raw(0, 0, 1, 0, 0), u16(100), u16(100), u32(100),
                        text("<groove saved with session>"), groove, u32(0));
}

/// What the Event Operations window last showed.
Bytes eventOperations() {
    // Built once and written twice in a row below. The groove settings also appear twice, but
    // apart: after the velocity settings and at the very end.
    const Bytes quantize = quantizeSettings(0x05, 100);
    const Bytes transpose =
        unnamedBlock(0x104C, 3, raw(1, 4), zeros(5), u32(3), u32(2), f64(100), raw(1, 64), zeros(22));
    return unnamedBlock(0x1040, 4, quantize, quantize, durationSettings(), velocitySettings(), grooveSettings(),
                        unnamedBlock(0x104A, 1, raw(1, 1, 0, 0)), unnamedBlock(0x104B, 1, raw(1, 1, 0, 0)), transpose,
                        grooveSettings());
}

/// The note, velocity and length of the accented and of the plain click.
Bytes clickSettings() {
    // The two clicks are 60, 100, 10 and 60, 127, 10, so they differ in velocity alone.
    return unnamedBlock(0x2055, 5, u16(60), u16(100), u16(10), u16(60), u16(127), u16(10), u16(2), switchesOn(4),
                        u16(12000), u8(1), f64(defaultBPM));
}

Bytes scoreSetup() {
    // One value for all four sides, so the margins are four equal floats.
    const Bytes margins = repeated(4, f32(15));
    const Bytes pageSize = concat(f32(5.5), f32(9.25));
    return unnamedBlock(0x2435, 4, text("Title"), text("Composer"), zeros(8), u32(1), f32(6), margins, switchesOn(4),
                        pageSize, zeros(8), switchesOn(2));
}

Bytes midiPreferences() {
    const Bytes noteDefaults = concat(raw(1, 80, 30), zeros(8), raw(4, 0, 0), u32(1), u8(0), ticks(0), ticks(0));
    // The grid holds a quarter note in ticks, taken from the constant so that it follows the
    // resolution used elsewhere.
    const Bytes grid = concat(u8(1), zeros(8), u8(1), i64(5), u8(1), i64(ticksPerQuarterNote), i64(12000), u8(0));
    return unnamedBlock(0x2023, 23, noteDefaults, grid, u8(1), zeros(15), u8(1), zeros(16), switchesOn(3), u32(0),
                        unnamedBlock(0x2434, 1, u8(4), zeros(6), u16(60)), u8(1), scoreSetup(), u16(250),
                        repeated(3, unnamedBlock(0x2005, 1, zeros(8))), u8(0), switchesOn(3));
}

/// Which kinds of MIDI event pass; `mode` 2 lets all but the marked ones through.
Bytes eventFilter(uint8_t mode) {
    // A count of 0 means that no controller entries have to follow it. Listing some would take
    // both a new count and the entries themselves.
    const auto listedControllerCount = u32(0);
    return unnamedBlock(0x2070, 1, raw(mode, 0, 0, 1, 1, 0, 0), u32(8), zeros(8), listedControllerCount, u8(0x80),
                        u32(0), raw(1, 1, 0, 1, 1, 0, 1, 0, 0, 1), zeros(53), switchesOn(2), zeros(62));
}

Bytes eventListWindow() {
    const auto noTrackShown = unset(4);
    // The filter sits in a block of its own type inside the window's block, here with mode 0,
    // unlike the two separate filter blocks, which use mode 2.
    return block(ContentType::midiEventList, 3, windowFrame({100, 100, 342, 276}), raw(0, 0, 1, 1, 0), noTrackShown,
                 block(ContentType::midiEventListFilter, 1, eventFilter(0)));
}

Bytes beatDetectionSettings() {
    // The two u32 fours and the five values after them have the same layout as the meter, 4/4, and
    // the click in an entry of the meter map.
    return unnamedBlock(0x206E, 4, fourCharacterCode("idbt"), zeros(16), repeated(2, u32(1), u32(1), zeros(8)), u32(4),
                        u32(4), u16(1), u16(3), u32(0), u32(2), u32(3), u16(2), i64(3), u16(100), u32(0), u16(100),
                        u16(1), u8(5), zeros(12), u16(1));
}

Bytes timeOperations() {
    // The same five click values that the meter map writes for a quarter note. Here they follow a
    // 4/4 stored in 16-bit numbers.
    const Bytes meterClick = concat(u16(1), u16(3), u32(0), u32(2), u32(3));
    return unnamedBlock(0x20A0, 1, u16(0),
                        unnamedBlock(0x20A1, 1, u8(0), u16(4), u16(4), u16(1), u32(0), u16(2), u16(1), u16(1),
                                     meterClick, zeros(16), raw(1, 1, 0)));
}

}  // namespace

// Lies outside the unnamed namespace, so other sources can use the same block; below it is nested
// in the block with the window frame.
Bytes realTimeProperties() {
    const Bytes duration = concat(u16(0), u16(100), u16(100), zeros(5), u8(1), i64(ticksPerQuarterNote), i64(960),
                                  u16(0), u16(1), u16(100), u8(0), i64(1000), u16(0));
    const Bytes delayAndVelocity =
        concat(raw(0x32, 0xAA, 5), u32(0), u32(1), u8(1), zeros(13), u32(100), u16(1), u32(127), u8(0), u16(60), u8(0));
    return unnamedBlock(0x2502, 2, raw(1, 1, 0, 1), quantizeSettings(0x45, 0), duration, delayAndVelocity);
}

// The blocks 0x2071 and 0x2072 have equal content and differ in their type alone, so neither can
// stand in for the other.
std::vector<Bytes> midiSettingsBlocks() {
    return {eventOperations(),
            unnamedBlock(0x2505, 3, windowFrame({25, 500, 200, 32}), zeros(5), realTimeProperties()),
            clickSettings(),
            midiPreferences(),
            eventListWindow(),
            unnamedBlock(0x2071, 1, eventFilter(2)),
            unnamedBlock(0x2072, 1, eventFilter(2)),
            beatDetectionSettings(),
            timeOperations()};
}

}  // namespace quorvel::ptx::write
