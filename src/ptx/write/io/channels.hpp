#pragma once

#include <span>

#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// Channel numbers, from 1.
using Channels = std::vector<uint16_t>;

/// Some of a path's channels, and the code of the format that they complete.
struct ChannelGroup {
    uint8_t code = 0;
    Channels channels;
};

/// The channels of a path as a session lists them. The two further groups are empty below the immersive formats.
struct PathChannels {
    ChannelGroup base;
    ChannelGroup first;
    ChannelGroup second;

    /// Those of the two further groups.
    Channels extra() const;
    /// Those of all three: what a sub-path chooses from.
    Channels pool() const;
};

/// The channels of a path with nothing beyond its base format.
PathChannels plainChannels(uint8_t formatCode, Channels channels);

/// Consecutive channels for a path of `format`; empty for an unknown format. Throws when the numbers run out.
std::optional<PathChannels> allocateChannels(std::string_view format, int64_t firstChannel);

/// The channels at these positions of `pool`; empty when a position lies outside it.
std::optional<Channels> mapPoolIndices(std::span<const int64_t> positions, const Channels& pool);

/// One list behind the other.
Channels joinedChannels(Channels front, const Channels& back);

/// The u32 count and the numbers.
Bytes channelList(const Channels& channels);

}  // namespace quorvel::ptx::write
