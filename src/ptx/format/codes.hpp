#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "timing/frame_rate.hpp"

// The small numbers that a session stores in place of names.

namespace quorvel::ptx::format {

/// The code of a rate name such as "29.97drop", and the rate of a code; empty for one that Pro Tools does not have.
std::optional<uint8_t> frameRateCode(std::string_view rateName);
std::optional<ZelFrameRate> frameRateFromCode(uint8_t code);

/// The code of a pan depth in dB, which is that of -3 dB for any that Pro Tools does not have, and back.
uint8_t panDepthCode(double dB);
std::optional<double> panDepthFromCode(uint8_t code);

/// What a track entry calls the kind of its track. A routing folder is an aux track with a flag.
enum class TrackKindCode : uint16_t {
    audio = 0,
    midi = 1,
    aux = 2,
    master = 5,
    instrument = 7,
    video = 8,
    vca = 9,
    folder = 11,
};

/// The values of the timebase byte of a playlist or a track view.
namespace timebaseCode {
constexpr uint8_t samples = 1;
constexpr uint8_t ticks = 2;
}  // namespace timebaseCode

/// What a video track has in place of a format code.
constexpr uint8_t videoFormatCode = 12;

/// The code of a channel format. One with height channels shares the code of its bed.
std::optional<uint8_t> formatCode(std::string_view format);

/// The format without height channels that has this code.
std::optional<std::string_view> baseFormat(uint8_t code);

/// The second format code of a track entry, which tells the widest formats apart; for others it is `formatCode`.
uint8_t extendedFormatCode(std::string_view format);

/// The narrowest format that a track entry with these two codes can have.
std::optional<std::string_view> trackFormat(uint8_t code, uint16_t extendedCode);

/// How a path lists the channels beyond those of its base format: in two groups, each with a code. A playlist lists
/// its bed and its height channels apart, under another code for the bed.
struct HeightFormat {
    std::string_view name;
    uint8_t pFlag;  ///< The code of the first group.
    int64_t pCount;
    uint8_t t2Marker;  ///< The code of the second group; no two formats share one.
    int64_t t2Count;
    int64_t heightChannels;   ///< Those behind a playlist's bed.
    uint8_t playlistBedCode;  ///< What a playlist calls its bed.
};
std::span<const HeightFormat> heightFormats();

/// The row of a format, or null when it has no height channels.
const HeightFormat* findHeightFormat(std::string_view format);

}  // namespace quorvel::ptx::format
