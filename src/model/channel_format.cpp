#include "model/channel_format.hpp"

#include <algorithm>

#include "support/collections.hpp"

namespace quorvel {
namespace {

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

}  // namespace

std::span<const ChannelFormat> channelFormats() { return formats; }

bool isKnownFormat(std::string_view format) { return findFormat(format) != nullptr; }

int64_t channelCount(std::string_view format) {
    const ChannelFormat* found = findFormat(format);
    return found ? found->channels : 1;
}

std::vector<std::string> splitMonoSuffixes(int64_t channels) {
    if (channels <= 1) return {""};
    switch (channels) {
        case 2: return {".L", ".R"};
        case 3: return {".L", ".C", ".R"};
        case 4: return {".L", ".R", ".Ls", ".Rs"};
        case 5: return {".L", ".C", ".R", ".Ls", ".Rs"};
        case 6: return {".L", ".C", ".R", ".Ls", ".Rs", ".LFE"};
        case 7: return {".L", ".C", ".R", ".Lss", ".Rss", ".Lsr", ".Rsr"};
        case 8: return {".L", ".C", ".R", ".Lss", ".Rss", ".Lsr", ".Rsr", ".LFE"};
        case 9: return {".L", ".C", ".R", ".Lss", ".Rss", ".Lsr", ".Rsr", ".Lts", ".Rts"};
        case 10: return {".L", ".C", ".R", ".Lss", ".Rss", ".Lsr", ".Rsr", ".LFE", ".Lts", ".Rts"};
        default: break;
    }
    std::vector<std::string> suffixes;
    for (int64_t channel = 1; channel <= channels; ++channel) suffixes.push_back("." + std::to_string(channel));
    return suffixes;
}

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
        if (const int64_t* element = elementAt(list, position)) picked.push_back(*element);
    }
    return picked;
}

}  // namespace quorvel
