#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// The volume of every path that is not below /Volumes.
constexpr std::string_view bootVolumeName = "Macintosh HD";

/// A path as a Pro Tools session stores it.
struct VolumePath {
    std::string volume;
    std::vector<std::string> components;
    bool operator==(const VolumePath&) const = default;
};

VolumePath splitVolumePath(const std::string& path);

/// The identifier that a session stores beside a volume's name.
std::array<uint8_t, 4> volumeIDBytes(std::string_view volume);

}  // namespace quorvel
