/*
 * Reads input counts, speaker layouts and pan settings out of the binary state that ReaSurroundPan
 * saves. The saved blocks are decoded, joined and then searched for texts: input names give the
 * input count, speaker names the output format, and the first input's name is the anchor for the
 * numeric settings. Nothing is cached, so each query decodes the state again. What the bytes do
 * not bear out comes back empty or keeps its default.
 */
#include "rpp/map/surround_state.hpp"

#include <algorithm>
#include <functional>

#include "rpp/map/inserts.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// In lower case, because it is compared with lowercased text.
constexpr std::string_view inputNamePrefix = "channel ";

/// The first input's name behind its 32-bit length. The settings are found by their distance from it.
constexpr std::string_view firstInputName{"\x09\0\0\0channel 1", 13};
// Counted back from the start of the name's length field, not from its first letter. With the
// field at offset 100, the first input's record starts at 40 and its spread at 80.
constexpr size_t firstInputDistance = 60;
constexpr size_t amountsDistance = 84;
// Counted forward from the same place: the 13 bytes of length and name, then 4 more.
constexpr size_t secondInputOffset = 17;
constexpr size_t leastStateSize = 129;

namespace input {
constexpr Field<double> lfeGain{8};
constexpr Field<double> panX{16};
constexpr Field<double> panY{24};
constexpr Field<double> panZ{32};
constexpr Field<double> spread{40};
}  // namespace input

namespace amounts {
constexpr Field<double> center{0};
constexpr Field<double> side{8};
}  // namespace amounts

/// A layout by its speakers, the LFE aside.
struct SpeakerLayout {
    size_t earLevel;
    size_t wide;
    size_t height;
    const char* format;
};

constexpr SpeakerLayout speakerLayouts[] = {
    {7, 2, 6, "9.1.6"}, {7, 2, 4, "9.1.4"}, {7, 0, 0, "7.1"},   {7, 0, 2, "7.1.2"}, {7, 0, 4, "7.1.4"},
    {7, 0, 6, "7.1.6"}, {5, 0, 0, "5.1"},   {5, 0, 2, "5.1.2"}, {5, 0, 4, "5.1.4"}, {3, 0, 0, "3.0"},
};

constexpr bool isPrintable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// Joins the blocks, so that a text or number that runs from one into the next is found whole.
Bytes stateBytes(const RPPPlugin& panner) {
    Bytes bytes;
    for (const Bytes& block : decodeStateBlocks(panner.state)) append(bytes, block);
    return bytes;
}

/// The short texts behind a 32-bit length that name neither an input nor the LFE, in lower case.
std::vector<std::string> speakerNames(ByteView state) {
    constexpr uint32_t longestName = 40;
    std::vector<std::string> names;
    size_t offset = 0;
    // Tries every offset, as the texts need not be aligned. A miss moves on by one byte, a hit
    // skips the whole text, and the loop ends when fewer than four bytes are left.
    while (const auto length = readLE<uint32_t>(state, offset)) {
        const auto text = slice(state, offset + sizeof(uint32_t), *length);
        if (*length < 1 || *length > longestName || !text || !std::ranges::all_of(*text, isPrintable)) {
            ++offset;
            continue;
        }
        std::string name = asciiLowercased(asText(*text));
        if (!name.starts_with(inputNamePrefix) && name != "lfe") names.push_back(std::move(name));
        offset += sizeof(uint32_t) + *length;
    }
    return names;
}

std::optional<std::string> formatOfSpeakers(const std::vector<std::string>& names) {
    size_t wide = 0;
    size_t height = 0;
    for (const std::string& name : names) {
        // These speakers belong to no layout in the table, so their presence rules out a match by
        // mere counts.
        if (contains(name, "surround height") || name == "center front height") return std::nullopt;
        if (contains(name, "height")) {
            ++height;
        } else if (contains(name, "wide")) {
            ++wide;
        }
    }
    // Every name that is neither wide nor height counts as ear level. 13 names with 2 wide and 4
    // height leave 7, which is "9.1.4".
    const size_t earLevel = names.size() - wide - height;
    for (const SpeakerLayout& layout : speakerLayouts) {
        if (layout.earLevel == earLevel && layout.wide == wide && layout.height == height) return layout.format;
    }
    return std::nullopt;
}

ReaSurroundPanStaticState::InputParams readInput(ByteView record) {
    const auto value = [&](Field<double> field) { return readField(record, field).value_or(0); };
    return {value(input::lfeGain), value(input::panX), value(input::panY), value(input::panZ), value(input::spread)};
}

void readAmounts(ByteView record, ReaSurroundPanStaticState& state) {
    const auto center = readField(record, amounts::center);
    const auto side = readField(record, amounts::side);
    // An empty value or a NaN fails the comparison. The amounts are taken only as a pair,
    // otherwise both keep their default of 1.
    const auto isAmount = [](std::optional<double> value) { return value >= 0 && value <= 1.0001; };
    if (!isAmount(center) || !isAmount(side)) return;
    state.centerAmount = *center;
    state.sideAmount = *side;
}

}  // namespace

bool hasSavedState(const RPPPlugin& panner) { return !stateBytes(panner).empty(); }

// The pointers lead into `track.fx` and hold only while that list is unchanged.
std::vector<const RPPPlugin*> surroundPanners(const RPPTrack& track) {
    std::vector<const RPPPlugin*> panners;
    for (const RPPPlugin& plugin : track.fx) {
        if (isSurroundPanner(plugin)) panners.push_back(&plugin);
    }
    if (std::ranges::any_of(panners, [](const RPPPlugin* panner) { return hasSavedState(*panner); })) {
        std::erase_if(panners, [](const RPPPlugin* panner) { return !hasSavedState(*panner); });
    }
    return panners;
}

std::optional<int64_t> surroundPanInputCount(const RPPTrack& track) {
    constexpr int64_t mostInputs = 16;
    const auto panner = std::ranges::find_if(
        track.fx, [](const RPPPlugin& plugin) { return isSurroundPanner(plugin) && hasSavedState(plugin); });
    if (panner == track.fx.end()) return std::nullopt;

    // With unprintable bytes turned to NUL, the text falls into printable runs. The length bytes
    // before "channel 1" vanish this way, so the run starts with the prefix and counts as one
    // input.
    std::string text = asciiLowercased(asText(stateBytes(*panner)));
    std::ranges::replace_if(text, std::not_fn(isPrintable), '\0');
    const int64_t count = std::ranges::count_if(splitSkippingEmpty(text, '\0'),
                                                [](std::string_view run) { return run.starts_with(inputNamePrefix); });
    return count >= 1 && count <= mostInputs ? std::optional(count) : std::nullopt;
}

std::optional<std::string> surroundPanOutputFormat(const RPPTrack& track) {
    for (const RPPPlugin* panner : surroundPanners(track)) {
        // The first panner that names speakers decides, even when its layout has no format; later
        // ones are not asked.
        if (const auto names = speakerNames(stateBytes(*panner)); !names.empty()) return formatOfSpeakers(names);
    }
    return std::nullopt;
}

std::optional<ReaSurroundPanStaticState> readSurroundPanStaticState(const RPPPlugin& panner) {
    const Bytes bytes = stateBytes(panner);
    const auto name = findBytes(bytes, asBytes(firstInputName));
    // A name nearer to the start than 60 bytes would make the unsigned subtraction below wrap
    // around.
    if (bytes.size() < leastStateSize || !name || *name < firstInputDistance) return std::nullopt;

    ReaSurroundPanStaticState state{.inputs = {readInput(clampedSlice(bytes, *name - firstInputDistance))}};
    if (*name >= amountsDistance) readAmounts(clampedSlice(bytes, *name - amountsDistance), state);
    // A second input is added only when its record fits into the state up to the end of its
    // spread.
    if (const auto second = slice(bytes, *name + secondInputOffset, input::spread.end())) {
        state.inputs.push_back(readInput(*second));
    }
    return state;
}

}  // namespace quorvel::rpp::map
