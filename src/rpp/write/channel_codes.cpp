#include "rpp/write/channel_codes.hpp"

#include "model/channel_format.hpp"

namespace quorvel::rpp::write {
namespace {

int64_t countIn(std::initializer_list<ChannelFormat> table, std::string_view format) {
    for (const ChannelFormat& row : table) {
        if (row.name == format) return row.channels;
    }
    return 2;
}

}  // namespace

int64_t channelsOrStereo(std::string_view format) { return isKnownFormat(format) ? channelCount(format) : 2; }

int64_t trackChannelCount(std::string_view format) {
    return countIn({{"3.0", 4}, {"4.0", 4}, {"5.0", 6}, {"5.1", 6}, {"7.1", 8}, {"7.1.2", 10}}, format);
}

std::optional<int64_t> parentChannelCount(std::string_view format) {
    const int64_t channels = channelCount(format);
    if (channels <= 2) return std::nullopt;
    return channels < 6 ? trackChannelCount(format) : channels;
}

int64_t sendChannelCode(std::string_view format) {
    return multichannelCode(countIn({{"mono", 1}, {"5.0", 6}, {"5.1", 6}, {"7.1", 8}, {"7.1.2", 10}}, format));
}

int64_t reaperChannelCount(std::string_view format) {
    // clang-format off
    return countIn({{"mono", 1}, {"3.0", 4}, {"4.0", 4}, {"5.0", 6}, {"5.1", 6}, {"7.0", 8}, {"7.1", 8},
                    {"5.1.2", 10}, {"7.1.2", 10}, {"5.1.4", 12}, {"7.1.4", 12}, {"7.1.6", 14}, {"9.1.4", 14},
                    {"9.1.6", 16}}, format);
    // clang-format on
}

}  // namespace quorvel::rpp::write
