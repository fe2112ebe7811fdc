#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// Some channels of a bus or of the control-room path, with a format of their own: the stereo pair of a 5.1 bus.
struct ZelSubPath {
    std::string name;
    std::string format = "stereo";
    std::vector<int64_t> channels;  ///< Positions among the parent's channels, from 0, without the height channels.
    std::vector<int64_t> heightChannels;
    bool isRouted = false;
    bool operator==(const ZelSubPath&) const = default;
};

/// The named sub-paths ("Mono", "Stereo", "LCR"...) of a format wider than stereo; none for any other.
std::vector<ZelSubPath> defaultSubPaths(std::string_view format);

/// The numbered sub-paths ("Bus 1", "Bus 2"...) for a bus of such a format that was given none.
std::vector<ZelSubPath> makeAutoBusSubPaths(std::string_view format);

}  // namespace quorvel
