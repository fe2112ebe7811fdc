/*
 * Hands out channel numbers to paths and lets sub-paths pick from them. allocateChannels splits
 * consecutive numbers into groups, pool joins these again in the same order, and mapPoolIndices
 * looks up a sub-path's positions in the result. Another order of the groups would make the same
 * positions lead to other channels.
 */
#include "ptx/write/io/channels.hpp"

#include "model/channel_format.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::write {
using namespace format;

Channels PathChannels::extra() const { return joinedChannels(first.channels, second.channels); }

Channels PathChannels::pool() const { return joinedChannels(base.channels, extra()); }

// The empty groups carry the code too, because the control room reads the second group's code even
// when it has no channels.
PathChannels plainChannels(uint8_t formatCode, Channels channels) {
    return {{formatCode, std::move(channels)}, {formatCode, {}}, {formatCode, {}}};
}

std::optional<PathChannels> allocateChannels(std::string_view format, int64_t firstChannel) {
    const auto code = formatCode(format);
    if (!code) return std::nullopt;
    auto take = [next = firstChannel](int64_t count) mutable {
        Channels channels;
        while (std::ssize(channels) < count) channels.push_back(narrow<uint16_t>(next++, "bus channel"));
        return channels;
    };
    const HeightFormat* height = findHeightFormat(format);
    if (!height) return plainChannels(*code, take(channelCount(format)));
    // Braces evaluate from left to right, so the base gets the lowest numbers. With 10 channels in
    // all, a pCount of 2 and a t2Count of 0, numbering from 5 gives 5 to 12, then 13 and 14, then
    // none.
    return PathChannels{{*code, take(channelCount(format) - height->pCount - height->t2Count)},
                        {height->pFlag, take(height->pCount)},
                        {height->t2Marker, take(height->t2Count)}};
}

std::optional<Channels> mapPoolIndices(std::span<const int64_t> positions, const Channels& pool) {
    Channels channels;
    for (const int64_t position : positions) {
        const uint16_t* channel = elementAt(pool, position);
        // One position outside the pool voids the whole result, while an empty list of positions
        // gives an empty list of channels.
        if (!channel) return std::nullopt;
        channels.push_back(*channel);
    }
    return channels;
}

Channels joinedChannels(Channels front, const Channels& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

Bytes channelList(const Channels& channels) {
    Bytes list = concat(u32(std::ssize(channels)));
    for (const uint16_t channel : channels) appendLE<uint16_t>(list, channel);
    return list;
}

}  // namespace quorvel::ptx::write
