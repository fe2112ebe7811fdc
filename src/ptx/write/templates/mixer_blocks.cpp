/*
 * Builds the blocks with a new session's mixer state: track groups, presets, preferences,
 * renderer, bounce dialog and clip effects. Everything comes from constants, and mixerBlocks
 * returns the results in a set order. Group links and group attributes are made by two small
 * helpers, which the group list, the presets and the preferences share. Where a list follows its
 * count, the two have to be changed together, since the count is written as a separate number.
 */
#include <fmt/core.h>

#include "ptx/write/templates/template_parts.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// Sets both the number of snapshot names and that of the custom fader groups. The first list
// stores it in 32 bits, the second in 16.
constexpr int presetCount = 48;

/// Which controls the tracks of a group share: nine switches for the track's own, then those of sends and inserts.
Bytes groupAttributes(const std::array<uint8_t, 9>& own, const std::array<uint8_t, 5>& closing) {
    // Initializers may be shorter than the arrays, and the rest is then zero: a closing of {1, 1}
    // is written as 1, 1, 0, 0, 0. The content is 9 + 48 + 5 = 62 bytes.
    return unnamedBlock(0x258E, 5, own, zeros(48), closing);
}
Bytes mixGroupAttributes() { return groupAttributes({1, 1, 0, 0, 0, 0, 0, 0, 1}, {}); }

/// What a group links, as bits.
auto groupLinks(uint8_t lowBits) { return concat(raw(lowBits, 0x80, 1), zeros(5)); }

/// The group of all tracks, once as an edit group and once as a mix group.
Bytes trackGroupList() {
    // The group of all tracks names no members, so nothing has to be updated here when tracks are
    // added.
    const auto memberCount = u32(0);
    const auto noColor = i16(-2);
    const Bytes allTracks = unnamedBlock(0x202A, 5, text("<ALL>"), u8(2), unset(4), u16(0), memberCount, noColor,
                                         groupLinks(0x10), unset(2), mixGroupAttributes());
    return block(ContentType::trackGroups, 4, repeated(2, u32(1), allTracks), u16(0));
}

Bytes groupPresets() {
    // One constant drives two parallel lists, seven sets of links and then seven sets of
    // attributes, each with its own count in front.
    constexpr int64_t count = 7;
    return unnamedBlock(0x2510, 2, u32(count), repeated(count, groupLinks(0x19)), u32(count),
                        repeated(count, groupAttributes({1, 1, 0, 0, 1, 0, 0, 1, 1}, {1, 1, 1})));
}

Bytes mixingPreferences() {
    // A plug-in entry with nothing chosen still takes its full space, and the preferences hold two
    // of them in a row.
    const Bytes noDefaultPlugin = block(ContentType::pluginEntry, 9, unset(1), zeros(39));
    const Bytes automationTimes = concat(u16(3), u32(1000), u32(250), u32(10000));
    return unnamedBlock(0x204A, 26, switchesOn(4), u8(0), automationTimes, u8(0), u32(7), switchesOn(7),
                        raw(0, 0, 1, 0, 1, 0, 0), u32(1000), zeros(5), noDefaultPlugin, noDefaultPlugin, zeros(7),
                        groupLinks(0x18), u16(0), groupLinks(0x10), u16(2), raw(1, 1, 0, 1, 1),
                        groupAttributes({1, 1, 0, 0, 0, 0, 0, 1, 1}, {1, 1}), mixGroupAttributes(), zeros(19));
}

Bytes snapshotNames() {
    Bytes names = concat(u32(presetCount));
    // Numbers start at 1 and follow the word without a space, giving Snap1 to Snap48.
    for (int number = 1; number <= presetCount; ++number) appendPart(names, text(fmt::format("Snap{}", number)));
    return unnamedBlock(0x2511, 1, names);
}

Bytes customFaderGroups() {
    Bytes groups = concat(u16(presetCount));
    for (int number = 1; number <= presetCount; ++number) {
        // Unlike the snapshot names, each entry is a block of its own, and its name has a space,
        // as in Custom 1.
        append(groups, unnamedBlock(0x230B, 1, text(fmt::format("Custom {}", number)), u16(0)));
    }
    return unnamedBlock(0x230A, 1, groups);
}

Bytes meterRanges() {
    // Written twice unchanged, so the block holds two equal ranges.
    const Bytes range = concat(u32(1), u32(1), u32(0), i32(-30), u8(1), i32(-100));
    return unnamedBlock(0x4808, 1, range, range);
}

/// By how many dB the surround and the height channels are trimmed in each of nine downmixes.
Bytes downmixTrims() {
    Bytes trims;
    // Each value is written twice, for the surround and for the height channels. A record takes 1
    // + 4 + 4 + 4 + 8 = 21 bytes, so the nine come to 189.
    for (const float dB : {-4.5F, 0.F, 0.F, -3.F, -3.F, -1.5F, -1.5F, 0.F, 0.F}) {
        appendParts(trims, u8(1), u32(0), f32(dB), f32(dB), zeros(8));
    }
    return concat(raw(1, 1, 4), trims);
}

Bytes immersiveRendererSettings() {
    // Used for both counts and for the repetition, which keeps them in step. The 128 entries of 5
    // bytes each take 640 bytes.
    constexpr int64_t inputCount = 128;
    const Bytes inputs =
        concat(u32(inputCount), zeros(16), u32(inputCount), u32(0), repeated(inputCount, u8(12), u32(0)));
    const Bytes loudness = concat(f32(-17.4F), f32(-47.17F));
    return paddedTo(9852, unnamedBlock(0x4501, 14, zeros(5), raw(1, 0, 0), u32(1), u32(1), u32(2), u8(1),
                                       downmixTrims(), downmixTrims(), u32(11), inputs, zeros(23), loudness, zeros(9),
                                       emptyList(ContentType{0x4824}, 3), zeros(3), u32(1), u32(1), u32(2)));
}

/// The bounce dialog, with no source, folder or name chosen, in the format of the empty session until the session's own
/// format is patched in.
Bytes bounceSettings() {
    // Stands in two places below, both of which have to be empty for a dialog without a source.
    const auto noSource = zeros(12);
    const auto folderPathLength = u32(0);
    // The widths are 2, 2, 2, 4 and 2 bytes, so the bit depth lies at byte 4 of this part and the
    // sample rate at byte 6.
    const Bytes format = concat(u16(0), raw(3, 3), u16(24), u32(48000), u16(5));
    const Bytes destination = concat(folderPathLength, text(""), raw(1, 0, 1), zeros(6), u8(1), zeros(9));
    const Bytes encoders =
        concat(raw(2, 1, 0, 50), zeros(21), u8(7), zeros(12), u32(3), u8(12), zeros(7), repeated(3, f64(50)), u8(0));
    return paddedTo(1515, block(ContentType::bounceSettings, 28, format, u8(1), zeros(5), noSource, raw(1, 0, 0, 1, 1),
                                zeros(5), i64(1), noSource, destination, encoders, text("Bounced Files/"), raw(0, 2),
                                zeros(11), raw(1, 0, 2), zeros(8), emptyList(ContentType{0x4824}, 3), raw(1, 1, 3)));
}

Bytes clipEffectsState() {
    // Puts a four-character code and the length of the body before the body. The length leaves out
    // the code and itself, and the body must be complete by then, so the nested parts are built
    // from the inside out.
    const auto counted = [](std::string_view code, const Bytes& body) {
        return concat(fourCharacterCode(code), u32(std::ssize(body)), body);
    };
    // The 3 is the number of names in the loop below and has to change with them.
    Bytes parameters = chunk("cfx_param_chnk", 1, u32(3));
    for (const std::string_view name : {"Dynamics Reveal", "EQ Reveal", "Filters Reveal"}) {
        append(parameters, chunk("px", 1, text(name), f64(0)));
    }
    const Bytes state = concat(chunk("cfx_cscs", 1, u32(1)), chunk("cfx_csc", 1, counted("pmch", parameters)));
    return unnamedBlock(0x4400, 2, u32(0), counted("CkSt", state));
}

}  // namespace

// The list with type 0x4702 has no entries and is padded to its size, so it needs no helper.
std::vector<Bytes> mixerBlocks() {
    return {trackGroupList(),
            groupPresets(),
            mixingPreferences(),
            snapshotNames(),
            customFaderGroups(),
            meterRanges(),
            immersiveRendererSettings(),
            paddedTo(6390, emptyList(ContentType{0x4702})),
            bounceSettings(),
            clipEffectsState()};
}

}  // namespace quorvel::ptx::write
