#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "media/wav_info.hpp"

// Each of these streams its samples, throws `MergeError`, refuses to write over its own input, and gives the output
// its name only when it is complete. An output that cannot be written throws `WriteError`. Each returns false, and
// writes nothing, when the output is what an earlier call made of the same sources in the same way and neither has
// changed since.

namespace quorvel::WAVMerger {

/// The speakers of a set of mono files that is given in Pro Tools' order: L C R Ls Rs LFE.
enum class ChannelLayout { stereo, lcr, quad, surround50, surround51, keepOrder };

/// The layout of 2 to 6 channels; `keepOrder` for any other count.
ChannelLayout layout(int64_t channelCount);

/// The channels of a merged file: the input that each takes, or none for a channel that is silent, and the speakers
/// that the file names.
struct Placement {
    std::vector<std::optional<size_t>> inputOfChannel;
    std::optional<uint32_t> channelMask;
};

/// Where mono files that give channels of a Pro Tools track of `format` go in one file that a REAPER track of that
/// format plays in place: `lanes` holds the track's channel of each input, counted from 0, in the order of the inputs.
/// REAPER puts the channels in WAV speaker order, and a channel before the last that no input gives is silent.
Placement placementOnTrack(std::string_view format, std::span<const int64_t> lanes);

/// Told after each block, on the calling thread, how many bytes that block had.
using ByteProgress = std::function<void(int64_t)>;

/// Interleaves mono files, in the speaker order of WAV and as long as the shortest. Progress counts bytes written.
bool merge(const std::vector<std::string>& inputs, const std::string& output, ChannelLayout layout,
           const ByteProgress& progress = {});

/// `merge` of the inputs at the places given.
bool merge(const std::vector<std::string>& inputs, const std::string& output, const Placement& placement,
           const ByteProgress& progress = {});

/// `merge` in the order given, into a file that needs no stamping afterwards.
bool mergeStamped(const std::vector<std::string>& inputs, const std::string& output);

/// Stands in a list of channels to extract for a channel that is silent.
constexpr int64_t silentChannel = 0;

/// Writes the listed channels of a file, counted from 1, in the order of the list; `silentChannel` writes silence.
/// Progress counts bytes read.
bool extractChannels(const std::string& source, const std::vector<int64_t>& channels, const std::string& output,
                     const ByteProgress& progress = {});

/// Whether the file at `path` is what `merge`, `mergeStamped` or `extractChannels` would write of these inputs as they
/// are now, so that it is kept. False where an input cannot be read.
bool isMerge(const std::string& path, const std::vector<std::string>& inputs, ChannelLayout layout);
bool isMerge(const std::string& path, const std::vector<std::string>& inputs, const Placement& placement);
bool isStampedMerge(const std::string& path, const std::vector<std::string>& inputs);
bool isExtraction(const std::string& path, const std::string& source, const std::vector<int64_t>& channels);

}  // namespace quorvel::WAVMerger
