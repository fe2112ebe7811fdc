/*
 * Turns Pro Tools format names into REAPER channel counts and into the codes of its sends.
 */
#include "rpp/write/channel_codes.hpp"

#include <algorithm>

#include "model/channel_format.hpp"

namespace quorvel::rpp::write {
namespace {

int64_t countIn(std::initializer_list<ChannelFormat> table, std::string_view format) {
    for (const ChannelFormat& row : table) {
        if (row.name == format) return row.channels;
    }
    // Stereo needs no row of its own, as a format that is not in the table counts as 2.
    return 2;
}

}  // namespace

int64_t channelsOrStereo(std::string_view format) { return isKnownFormat(format) ? channelCount(format) : 2; }

int64_t trackChannelCount(std::string_view format) {
    if (!isKnownFormat(format)) return 2;
    // REAPER's tracks have an even number of channels, and one with fewer than its items plays only their first ones.
    const int64_t channels = channelCount(format);
    // An odd count goes up to the next even one: 5 channels give 5 + 1 = 6, and mono gives 2.
    return std::max<int64_t>(2, channels + channels % 2);
}

std::optional<int64_t> parentChannelCount(std::string_view format) {
    if (channelCount(format) <= 2) return std::nullopt;
    return trackChannelCount(format);
}

int64_t sendChannelCode(std::string_view format) {
    // Mono gives 1024, 5.1 gives 6 * 512 = 3072, and a format without a row gives 0, the code for
    // a pair.
    return multichannelCode(countIn({{"mono", 1}, {"5.0", 6}, {"5.1", 6}, {"7.1", 8}, {"7.1.2", 10}}, format));
}

// Formats that share a count compare as equally wide, such as 5.0 and 5.1 with 6.
int64_t reaperChannelCount(std::string_view format) {
    // clang-format off
    return countIn({{"mono", 1}, {"3.0", 4}, {"4.0", 4}, {"5.0", 6}, {"5.1", 6}, {"7.0", 8}, {"7.1", 8},
                    {"5.1.2", 10}, {"7.1.2", 10}, {"5.1.4", 12}, {"7.1.4", 12}, {"7.1.6", 14}, {"9.1.4", 14},
                    {"9.1.6", 16}}, format);
    // clang-format on
}

}  // namespace quorvel::rpp::write
