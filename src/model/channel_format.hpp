#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// A channel layout that a Pro Tools track can have.
struct ChannelFormat {
    std::string_view name;
    int64_t channels;
};

/// The 22 layouts from "mono" to "9.1.6".
std::span<const ChannelFormat> channelFormats();

/// Whether it is one of those layouts.
bool isKnownFormat(std::string_view format);

/// The channels of a format; 1 for an unknown one.
int64_t channelCount(std::string_view format);

/// The names that Pro Tools gives the channels of a file of 2 to 10 channels, in channel order: "L", "C", "R"; none
/// for another count.
std::span<const std::string_view> channelNames(int64_t channels);

/// Whether `name` is that of a channel of a file of some count.
bool isChannelName(std::string_view name);

/// What Pro Tools appends to a name for each channel of a file, in channel order: ".L", ".C", ".R". One channel has
/// the empty suffix; beyond ten, the channels are numbered.
std::vector<std::string> splitMonoSuffixes(int64_t channels);

/// REAPER's position for each channel of a format in Pro Tools order; nothing for a format whose order is not known.
std::span<const int64_t> reaperChannelOrder(std::string_view format);

/// The channel modes of a REAPER take. From `firstSingle` they pick one channel of the file, from `firstPair` two
/// neighbouring ones, 64 modes each; the same two runs follow for the channels from 64 on.
namespace reaperChannelModes {
constexpr int64_t normal = 0;
constexpr int64_t reverseStereo = 1;
constexpr int64_t monoDownmix = 2;
constexpr int64_t firstSingle = 3;
constexpr int64_t firstPair = 67;
constexpr int64_t firstHighSingle = 131;
constexpr int64_t last = 257;
}  // namespace reaperChannelModes

/// The channels of its file that a take or a clip plays: `count` of them from `first`, counted from 0.
struct ChannelPick {
    int64_t first = 0;
    int64_t count = 1;
    bool operator==(const ChannelPick&) const = default;
};

/// What a REAPER channel mode picks; nothing for one that plays, swaps or mixes all the channels of the file.
std::optional<ChannelPick> channelPickOfMode(int64_t mode);

/// The REAPER channel mode that plays a pick; nothing for a pick that no mode plays.
std::optional<int64_t> channelModeOfPick(ChannelPick pick);

/// The index in a list of channels of each of `values` that it holds.
std::vector<int64_t> positionsInList(std::span<const int64_t> values, std::span<const int64_t> list);

/// The channels of `list` at those of `positions` that it has.
std::vector<int64_t> pickAtPositions(std::span<const int64_t> positions, std::span<const int64_t> list);

}  // namespace quorvel
