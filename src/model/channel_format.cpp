/*
 * Holds the table of channel layouts and the rules that translate between Pro Tools and REAPER
 * channels. Names, suffixes and orders are looked up by format or by channel count in static
 * arrays, so the spans returned stay valid for the whole run. Take modes and channel picks are
 * converted into each other by arithmetic on the mode runs, and the two directions must stay
 * inverse. The last two functions carry channels to list positions and back, skipping what has no
 * match.
 */
#include "model/channel_format.hpp"

#include <algorithm>

#include "support/collections.hpp"

namespace quorvel {
namespace {

// The digits of a dotted name add up to its channels: "7.1.4" has 7 + 1 + 4 = 12. A count doesn't
// identify a layout, as "5.1.4" and "7.1.2" both have 10.
constexpr ChannelFormat formats[] = {
    {"mono", 1},   {"stereo", 2}, {"3.0", 3},    {"4.0", 4},    {"5.0", 5},    {"5.1", 6},
    {"7.0", 7},    {"7.1", 8},    {"5.0.2", 7},  {"5.1.2", 8},  {"5.0.4", 9},  {"5.1.4", 10},
    {"7.0.2", 9},  {"7.1.2", 10}, {"7.0.4", 11}, {"7.1.4", 12}, {"7.0.6", 13}, {"7.1.6", 14},
    {"9.0.4", 13}, {"9.1.4", 14}, {"9.0.6", 15}, {"9.1.6", 16},
};

const ChannelFormat* findFormat(std::string_view name) {
    const auto* found = std::ranges::find(formats, name, &ChannelFormat::name);
    return found == std::end(formats) ? nullptr : found;
}

/// The channels that each run of REAPER channel modes covers, and how far the later two runs lie from the first two.
constexpr int64_t channelsInRun = reaperChannelModes::firstPair - reaperChannelModes::firstSingle;
// In numbers, a run is 67 - 3 = 64 modes, and the high runs lie 131 - 3 = 128 modes, two runs,
// further on.
constexpr int64_t highRunsOffset = reaperChannelModes::firstHighSingle - reaperChannelModes::firstSingle;

}  // namespace

std::span<const ChannelFormat> channelFormats() { return formats; }

bool isKnownFormat(std::string_view format) { return findFormat(format) != nullptr; }

int64_t channelCount(std::string_view format) {
    const ChannelFormat* found = findFormat(format);
    return found ? found->channels : 1;
}

// The count alone decides, so seven channels are named as 7.0 even if they are 5.0.2. The LFE
// comes last in six and eight channels, but before the two top channels in ten.
std::span<const std::string_view> channelNames(int64_t channels) {
    static constexpr std::string_view two[] = {"L", "R"};
    static constexpr std::string_view three[] = {"L", "C", "R"};
    static constexpr std::string_view four[] = {"L", "R", "Ls", "Rs"};
    static constexpr std::string_view five[] = {"L", "C", "R", "Ls", "Rs"};
    static constexpr std::string_view six[] = {"L", "C", "R", "Ls", "Rs", "LFE"};
    static constexpr std::string_view seven[] = {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr"};
    static constexpr std::string_view eight[] = {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE"};
    static constexpr std::string_view nine[] = {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Lts", "Rts"};
    static constexpr std::string_view ten[] = {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Lts", "Rts"};
    switch (channels) {
        case 2: return two;
        case 3: return three;
        case 4: return four;
        case 5: return five;
        case 6: return six;
        case 7: return seven;
        case 8: return eight;
        case 9: return nine;
        case 10: return ten;
        default: return {};
    }
}

bool isChannelName(std::string_view name) {
    // The bounds repeat the cases of `channelNames`; a longer list added there needs a higher
    // bound here.
    for (int64_t channels = 2; channels <= 10; ++channels) {
        if (isOneOf(name, channelNames(channels))) return true;
    }
    return false;
}

std::vector<std::string> splitMonoSuffixes(int64_t channels) {
    // Zero and negative counts are treated like mono, so the result is never empty.
    if (channels <= 1) return {""};
    std::vector<std::string> suffixes;
    for (const std::string_view name : channelNames(channels)) suffixes.push_back("." + std::string(name));
    if (!suffixes.empty()) return suffixes;
    // Reached only beyond ten channels: twelve give ".1" to ".12".
    for (int64_t channel = 1; channel <= channels; ++channel) suffixes.push_back("." + std::to_string(channel));
    return suffixes;
}

std::span<const int64_t> reaperChannelOrder(std::string_view format) {
    static constexpr int64_t stereo[] = {0, 1};
    static constexpr int64_t surround30[] = {0, 2, 1};
    static constexpr int64_t surround50[] = {0, 2, 1, 3, 4};
    // Indexed by Pro Tools channel: the centre, second there, is at 2 in REAPER, and the LFE, last
    // there, is at 3.
    static constexpr int64_t surround51[] = {0, 2, 1, 4, 5, 3};
    static constexpr int64_t surround712[] = {0, 2, 1, 4, 5, 6, 7, 3, 8, 9};
    if (format == "stereo") return stereo;
    if (format == "3.0") return surround30;
    if (format == "5.0") return surround50;
    if (format == "5.1") return surround51;
    // The first eight entries of 7.1.2 are exactly the 7.1 order, so the one array serves both.
    if (format == "7.1") return std::span(surround712).first(8);
    if (format == "7.1.2") return surround712;
    return {};
}

std::optional<ChannelPick> channelPickOfMode(int64_t mode) {
    using namespace reaperChannelModes;
    if (mode < firstSingle || mode > last) return std::nullopt;
    const bool isHigh = mode >= firstHighSingle;
    // High modes are shifted down onto the low runs, and `skipped` puts the 64 channels back. Mode
    // 140 gives 140 - 128 = 12, a single, so channel 12 - 3 + 64 = 73. Mode 70 gives the pair from
    // 70 - 67 = 3.
    const int64_t inRuns = mode - (isHigh ? highRunsOffset : 0);
    const int64_t skipped = isHigh ? channelsInRun : 0;
    if (inRuns < firstPair) return ChannelPick{inRuns - firstSingle + skipped, 1};
    return ChannelPick{inRuns - firstPair + skipped, 2};
}

std::optional<int64_t> channelModeOfPick(ChannelPick pick) {
    using namespace reaperChannelModes;
    if (pick.first < 0 || pick.first >= 2 * channelsInRun || (pick.count != 1 && pick.count != 2)) return std::nullopt;
    const bool isHigh = pick.first >= channelsInRun;
    const int64_t inRun = pick.first - (isHigh ? channelsInRun : 0);
    const int64_t mode = (pick.count == 1 ? firstSingle : firstPair) + inRun + (isHigh ? highRunsOffset : 0);
    // Stops the one pick that passes the range check but has no mode: the pair from channel 127
    // would be 67 + 63 + 128 = 258.
    if (mode > last) return std::nullopt;
    return mode;
}

// The result follows the order of `values` and is shorter when some are missing: 4, 9, 2 in the
// list 2, 4 gives 1, 0.
std::vector<int64_t> positionsInList(std::span<const int64_t> values, std::span<const int64_t> list) {
    std::vector<int64_t> positions;
    for (const int64_t value : values) {
        const auto found = std::ranges::find(list, value);
        if (found != list.end()) positions.push_back(found - list.begin());
    }
    return positions;
}

std::vector<int64_t> pickAtPositions(std::span<const int64_t> positions, std::span<const int64_t> list) {
    std::vector<int64_t> picked;
    for (const int64_t position : positions) {
        // A position without an element is skipped, so the result may be shorter than `positions`;
        // a repeated position picks its element again.
        if (const int64_t* element = elementAt(list, position)) picked.push_back(*element);
    }
    return picked;
}

}  // namespace quorvel
