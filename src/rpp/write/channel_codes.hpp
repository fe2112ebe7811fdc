#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// How REAPER counts and names the channels of the Pro Tools formats.

namespace quorvel::rpp::write {

/// Added to a channel number in a send or a hardware output, it means that one channel instead of a pair.
constexpr int64_t monoChannelFlag = 1024;

/// The source code of a send or a hardware output that carries the first `count` channels of a track.
constexpr int64_t multichannelCode(int64_t count) {
    return count == 1 ? monoChannelFlag : count == 2 ? 0 : count * 512;
}

/// The channels of a format; 2 for an unknown one.
int64_t channelsOrStereo(std::string_view format);

/// The `NCHAN` of a track of this format.
int64_t trackChannelCount(std::string_view format);

/// The `MAINSEND_NCH` of a track that feeds this format; none up to stereo.
std::optional<int64_t> parentChannelCount(std::string_view format);

/// The source code of a send in this format.
int64_t sendChannelCode(std::string_view format);

/// The width by which two formats are compared to see whether a panner has anything to do.
int64_t reaperChannelCount(std::string_view format);

}  // namespace quorvel::rpp::write
