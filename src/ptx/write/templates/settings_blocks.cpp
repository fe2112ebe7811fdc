/*
 * Builds the general settings blocks of a new session: path, product, format, timecode, video,
 * preferences, network and more. settingsBlocks gathers them in a set order, the single blocks
 * first and then the two groups that come as vectors. The values are constants, except that the
 * path block draws random identifiers, so two calls do not give equal bytes. Sample rate, bit
 * depth and frame rate describe the empty session and have to agree with each other across the
 * blocks.
 */
#include <fmt/core.h>

#include "media/volumes.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/write/templates/self_path_block.hpp"
#include "ptx/write/templates/template_parts.hpp"
#include "support/collections.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// Goes into the session format block twice, near its start and again after the pan depth and the
// two flags.
constexpr uint8_t bitDepth = 24;
constexpr uint8_t waveFileType = 3;

Bytes neutralSelfPath() {
    // Placeholder folders and file name, ending with the file as selfPathBlock expects. The volume
    // name comes from a shared constant.
    const std::string components[]{std::string(bootVolumeName), "Sessions", "Untitled", "Untitled.ptx"};
    return selfPathBlock(components);
}

/// The product that a session of this layout comes from.
Bytes sessionHeader() {
    // Fixed, unlike the random identifiers in the path block, so it is the same in each header
    // written here.
    constexpr Identifier formatIdentifier{0x5A, 0xC5, 0x40, 0xCD, 0x00, 0x80, 0x31, 0xF5};
    // The numbers 24, 10 and 0 repeat the version text 2024.10.0, so the two have to be changed
    // together.
    const Bytes versionNumbers = concat(u32(3), u32(24), u32(10), u32(0));
    return block(ContentType::sessionHeader, 4, u8(0), text("Pro Tools Ultimate"), versionNumbers, text("2024.10.0"),
                 u8(1), text("Release"), u8(0), text("Pro Tools Session File"), raw(6, 0), text("MacOS"), u32(0),
                 u32(5), u8(0), marked(formatIdentifier));
}

Bytes sessionFormatBlock() {
    constexpr uint8_t panDepthMinus3 = 2;
    constexpr uint8_t isFloat = 0;
    constexpr uint8_t isInterleaved = 0;
    // A length of 0 stands for the whole path: no text follows it, and the next bytes already
    // belong to other fields.
    const auto ioPresetPathLength = u32(0);
    return block(ContentType::sessionFormat, 10, raw(waveFileType, bitDepth), u32(defaultSampleRate), zeros(6),
                 ioPresetPathLength, zeros(5), raw(2, panDepthMinus3, isFloat, isInterleaved, bitDepth), u32(0), u8(1));
}

Bytes timecodeSettingsBlock() {
    // The rate is a code and not a number of frames: 1 means 24 frames a second. It is repeated
    // beside the starts and the lengths.
    const auto rate24 = u32(1);
    const auto start = u32(0);
    // The length is written as timecode text, a full day, whereas the start is a plain number.
    const auto length = text("24:00:00:00");
    return block(ContentType::timecodeSettings, 5, rate24, zeros(5), start, u32(0), u32(1), rate24, length, rate24,
                 start, rate24, length);
}

Bytes videoSettings() {
    const Bytes pictureSize = concat(u32(1920), u32(1080));
    // A fraction, 24000 / 1000 = 24 frames a second, which matches the rate code in the timecode
    // settings. It is written twice in the inner block.
    const Bytes frameRate = concat(u32(24000), u32(1000));
    return block(ContentType::videoSettings, 2,
                 block(ContentType::frameRateRational, 20, u32(0), switchesOn(2), zeros(9), u8(15), zeros(13),
                       raw(1, 2, 15, 15), pictureSize, frameRate, u16(0), frameRate, raw(1, 1, 0, 50), u32(2), u8(1),
                       zeros(92), u32(49), u32(1), switchesOn(2)));
}

Bytes preferences() {
    // The three parts are split for reading and are joined without any separator, so their order
    // and widths are fixed by position alone.
    const Bytes editing = concat(raw(1, 1, 0, 1, 1, 0, 1), zeros(5), i16(60), i16(-18), zeros(9),
                                 raw(1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1), u16(10), u8(5), zeros(19), u32(800));
    const Bytes operation = concat(u8(1), zeros(5), u8(1), zeros(12), raw(1, 0, 0, 1), zeros(5), u8(1), zeros(8), u8(1),
                                   zeros(6), u32(4), u32(1), u32(25), raw(0, 1, 0, 0, 1), zeros(11), u16(300),
                                   zeros(12), switchesOn(2), u32(0), u8(1), zeros(8), u8(3), u32(0), u8(1), zeros(5));
    // No folder is chosen, so the length is 0 and the display settings follow at once.
    const auto defaultFolderPathLength = u32(0);
    const Bytes display = concat(i64(37), raw(1, 0, 0), switchesOn(6), raw(0, 0, 1), zeros(22), u8(1), u32(0), u8(1));
    // Padding brings the block to a set length, so the parts above need not add up to it
    // themselves.
    return paddedTo(300, unnamedBlock(0x2058, 55, editing, operation, defaultFolderPathLength, display));
}

Bytes sessionInfo() {
    // The count has to match the loop. These are the same five labels that the path block stores,
    // but here without values after them.
    Bytes labels = concat(u32(5));
    for (int number = 1; number <= 5; ++number) appendPart(labels, text(fmt::format("Info #{}", number)));
    return paddedTo(178, unnamedBlock(0x2062, 15, repeated(3, unnamedBlock(0x2005, 1, zeros(8))), labels, zeros(12),
                                      u8(0x40), u32(0), u32(5), zeros(8), u32(1), u8(0), u32(5), zeros(3), u16(1)));
}

Bytes clipListSettings() {
    // The filter is complete in itself and nested in the list's block, where a u32 of 1 precedes
    // it.
    const Bytes filter = unnamedBlock(0x207A, 4, u32(1), text("A"), u16(0), u16(2), i32(-1045), u8(0), unset(4), u32(0),
                                      raw(1, 0, 0, 1), text("A"), u32(0));
    return paddedTo(939, unnamedBlock(0x2031, 3, u32(1), filter));
}

/// The ports on which linked systems and control surfaces are met. The address is that of no machine.
std::vector<Bytes> networkBlocks() {
    const auto address = zeros(4);
    // Part of the second block alone; it too describes no real peer, with zeros and an unset
    // field.
    const Bytes peer = unnamedBlock(0x2509, 3, zeros(8), unset(4), zeros(13));
    return {
        unnamedBlock(0x2508, 7, u32(28283), u32(28282), u32(0), unset(4), zeros(14), address, zeros(6),
                     raw(1, 0, 0, 1, 0, 1)),
        unnamedBlock(0x25C0, 2, u8(1), address, u32(29292), peer, zeros(5), u8(1), u32(1)),
    };
}

Bytes sessionMetadata() {
    // Three texts: the name, the value and the name of the value's encoding. The value is written
    // as base64 text and is not decoded here.
    const Bytes noValues = unnamedBlock(0x2715, 1, text("sessionMetadataBase64"), text("AQAAAAAAAAA="), text("Base64"));
    return unnamedBlock(0x2716, 1, u32(1), noValues);
}

Bytes mp3ExportSettings() {
    // In bits per second, so 320 kbit/s, the highest standard rate of MP3. The 44100 Hz written
    // after it is separate from the session's own 48 kHz.
    constexpr int64_t bitRate = 320'000;
    constexpr int64_t channels = 2;
    return unnamedBlock(0x2701, 2, u32(1), u32(bitRate), u32(44100), u32(channels), text("MPG3"), text("mAmp"),
                        zeros(21), u32(1), unset(4));
}

Bytes transportSettings() {
    // Kept together because the roll values form one run near the start of the block, after a
    // single i64.
    const Bytes preAndPostRoll = concat(u32(2), u32(1), u32(8), zeros(17), i64(2), u32(30), u8(0));
    return unnamedBlock(0x2050, 15, i64(1), preAndPostRoll, unnamedBlock(0x2086, 2, u8(1)), zeros(13), u32(1), zeros(8),
                        i64(14), u32(100), u32(1), u32(3), i64(2), raw(1, 1, 0, 1), i64(8), unset(4), u32(0), i64(1),
                        u8(1), zeros(12), u32(1));
}

/// Settings of unknown meaning on which saved sessions agree, or that none of them shows.
std::vector<Bytes> otherSettings() {
    // Most entries are flat, but 0x2013 wraps three blocks and 0x1049 wraps nine. The 9 before
    // those nine is their count, so it has to change with the repetition. Runs of zeros keep their
    // exact length, since it sets the size of the block.
    return {
        unnamedBlock(0x2026, 4, raw(0, 6), zeros(5), u8(4), u32(21), u16(2), u16(8), u32(0)),
        unnamedBlock(0x2025, 6, zeros(19), i64(12000), u32(250), raw(0, 4, 3, 100)),
        unnamedBlock(0x104D, 3, zeros(9), u8(1), zeros(8), f64(0.5), f64(0.5)),
        unnamedBlock(0x207E, 3, raw(0, 1, 1, 0)),
        unnamedBlock(0x2047, 2, raw(0, 1), zeros(5), u8(1)),
        unnamedBlock(0x2049, 2, f64(-48), u32(500), zeros(8)),
        unnamedBlock(0x2073, 2, zeros(12)),
        unnamedBlock(0x2567, 1, zeros(10), raw(1, 0, 0)),
        unnamedBlock(0x2604, 4, zeros(13), u16(1)),
        unnamedBlock(0x2013, 3, unnamedBlock(0x2020, 3, zeros(8)), unnamedBlock(0x2021, 3, u32(0), u8(1)),
                     unnamedBlock(0x2203, 1, u32(0))),
        unnamedBlock(0x2018, 8, u32(1), raw(1, 1, 0), switchesOn(6)),
        unnamedBlock(0x4300, 1, raw(2, 2)),
        unnamedBlock(0x2595, 1, u8(1)),
        unnamedBlock(0x2550, 1, zeros(7)),
        unnamedBlock(0x1049, 5, u32(9), repeated(9, unnamedBlock(0x1048, 1, u32(0))), zeros(12)),
        unnamedBlock(0x208F, 3, repeated(5, u8(1), u32(0))),
        unnamedBlock(0x2516, 24, zeros(32)),
        unnamedBlock(0x4820, 2, zeros(24)),
        unnamedBlock(0x4858, 1, zeros(14)),
        unnamedBlock(0x4848, 1, zeros(54)),
        unnamedBlock(0x484F, 1, zeros(29)),
        unnamedBlock(0x4842, 1, zeros(8)),
        unnamedBlock(0x484E, 1, zeros(66)),
    };
}

}  // namespace

std::vector<Bytes> settingsBlocks() {
    // The path comes first, then the header and the format. Eleven blocks stand here, and the two
    // network blocks and 23 others bring the list to 36.
    std::vector<Bytes> blocks{neutralSelfPath(), sessionHeader(),     sessionFormatBlock(), timecodeSettingsBlock(),
                              videoSettings(),   preferences(),       sessionInfo(),        clipListSettings(),
                              sessionMetadata(), mp3ExportSettings(), transportSettings()};
    // These helpers return vectors, so their blocks are added one by one to the same flat list and
    // not nested.
    appendAll(blocks, networkBlocks());
    appendAll(blocks, otherSettings());
    return blocks;
}

}  // namespace quorvel::ptx::write
