/*
 * Builds a WAV file from single channels of other files, either by interleaving mono inputs or by
 * picking channels of one source. A plan comes first: it opens the sources, checks them and lists
 * which source channel, or silence, fills each output channel. `write` then compares the output's
 * recorded origin with that of the plan and, unless they match, streams the samples block by block
 * into an atomic file. The queries about existing files build the same plan and compare the same
 * origin, so both sides must describe an assembly identically.
 */
#include "media/wav_merger.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <numeric>

#include "media/audio_info.hpp"
#include "media/channel_copy.hpp"
#include "media/identity_chunks.hpp"
#include "media/wav_writer.hpp"
#include "model/channel_format.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel::WAVMerger {
namespace {

// Frames copied between two progress calls: 5,000,000 frames go in three blocks, the last of
// 805,696.
constexpr int64_t blockFrames = 1 << 21;

struct Speakers {
    size_t count;
    // Indexed by output channel, and only the first `count` entries mean anything. In the
    // six-channel row, channel 3 takes input 5, which moves the LFE from last place to fourth.
    std::array<size_t, 6> inputOfChannel;
    uint32_t mask;
};

/// By `ChannelLayout`.
constexpr Speakers speakersOfLayouts[] = {
    {2, {0, 1}, 0x3},           {3, {0, 2, 1}, 0x7},           {4, {0, 1, 2, 3}, 0x33},
    {5, {0, 2, 1, 3, 4}, 0x37}, {6, {0, 2, 1, 5, 3, 4}, 0x3F},
};

/// A file to be made of the channels of others.
struct Assembly {
    std::vector<SampleSource> sources;
    // One for each output channel, in order; `source` in a pick is an index into `sources`.
    std::vector<ChannelPick> picks;
    std::optional<uint32_t> channelMask;
    Bytes extraChunks;
};

// The first source gives the rate, width and sample type for the whole output, so `sources` must
// not be empty. A merge has already checked that the others agree with it.
Bytes headerOf(const Assembly& assembly, int64_t frames) {
    const SampleSource& source = assembly.sources.front();
    const WAVInfo& info = source.info();
    const WavFormat format{info.sampleRate, std::ssize(assembly.picks), info.bitsPerSample, info.isFloat,
                           assembly.channelMask};
    try {
        return wavHeader(format, saturatingMultiply(frames, format.frameSize()), assembly.extraChunks);
    } catch (const Error&) {
        throw MergeError(MergeError::invalidFile, source.path());
    }
}

/// How an output was made, so that a file made another way is not taken for it.
std::string recipeOf(const Assembly& assembly, std::string_view kind) {
    // Extracting channel 2 and then a silent one gives "extract 0 0:1 -". The extra chunks are
    // left out, so a difference in them alone does not make the origin differ.
    std::string recipe = fmt::format("{} {}", kind, assembly.channelMask.value_or(0));
    for (const ChannelPick& pick : assembly.picks) {
        recipe += pick.isSilent ? std::string(" -") : fmt::format(" {}:{}", pick.source, pick.channel);
    }
    return recipe;
}

std::optional<std::string> originOf(const Assembly& assembly, std::string_view kind) {
    return quorvel::originOf(mapped(assembly.sources, [](const SampleSource& source) { return source.path(); }),
                             recipeOf(assembly, kind));
}

bool write(const Assembly& assembly, const std::string& path, std::string_view kind, const ByteProgress& progress) {
    int64_t frames = INT64_MAX;
    int64_t bytesPerFrame = 0;
    for (const SampleSource& source : assembly.sources) {
        // Checked before the output is opened, and for each source, as the samples are still to be
        // read from there.
        if (isSameFile(source.path(), path)) throw MergeError(MergeError::invalidFile, path);
        frames = std::min(frames, source.info().frameCount);
        // Whole source frames count, including channels that are not picked, so extraction reports
        // what it reads rather than what it writes.
        bytesPerFrame += static_cast<int64_t>(source.frameSize());
    }
    const auto origin = originOf(assembly, kind);
    if (isMadeFrom(path, origin)) return false;
    try {
        AtomicFile output(path);
        if (origin) output.recordOrigin(*origin);
        output.append(headerOf(assembly, frames));
        for (int64_t first = 0; first < frames; first += blockFrames) {
            const int64_t count = std::min(blockFrames, frames - first);
            copyChannels(assembly.sources, assembly.picks, first, count, output);
            if (progress) progress(count * bytesPerFrame);
        }
        output.commit();
    } catch (const WriteError&) {
        // This handler comes before the one for `FileError`, so that a failure to write reaches
        // the caller unchanged.
        throw;
    } catch (const FileError&) {
        throw MergeError(MergeError::invalidFile, path);
    }
    // Only after the commit does the path hold the new samples; forgetting earlier would let a
    // read in between remember the old file again.
    forgetAudioInfo(path);
    return true;
}

// The first source is also compared with itself, which leaves just the checks for a short file and
// for a single channel to matter.
void checkMergeable(const SampleSource& source, const WAVInfo& first) {
    const WAVInfo& info = source.info();
    // Sides that are not merged play apart as they did, and a side cut short is named where it is read.
    if (info.endsEarly) throw MergeError(MergeError::invalidFile, source.path());
    if (info.sampleRate != first.sampleRate) throw MergeError(MergeError::sampleRateMismatch);
    // Float and integer samples of equal width, such as 32 bits, still count as a mismatch, since
    // one header describes all channels.
    if (info.bitsPerSample != first.bitsPerSample || info.isFloat != first.isFloat) {
        throw MergeError(MergeError::bitDepthMismatch);
    }
    if (info.channels != 1) throw MergeError(MergeError::invalidFile, source.path());
    // A merged file is as long as its shortest input: the rest of a longer one would be lost.
    if (info.frameCount != first.frameCount) throw MergeError(MergeError::lengthMismatch);
}

/// Whether the file at `path` is what the assembly that `plan` makes would write, so that it may be used as it is.
template <typename Plan>
bool isWritten(const std::string& path, std::string_view kind, Plan plan) {
    if (!isRegularFile(path)) return false;
    try {
        // The plan runs inside the `try`, so an input that cannot be opened or merged makes the
        // answer false instead of throwing.
        const Assembly assembly = plan();
        for (const SampleSource& source : assembly.sources) {
            if (isSameFile(source.path(), path)) return false;
        }
        return isMadeFrom(path, originOf(assembly, kind));
    } catch (const Error&) {
        return false;
    }
}

Assembly planExtraction(const std::string& source, const std::vector<int64_t>& channels) {
    Assembly assembly;
    const int64_t channelCount = assembly.sources.emplace_back(source).info().channels;
    for (const int64_t channel : channels) {
        // Silence has to be tested before the range, because its value 0 would fail the check for
        // channels counted from 1.
        if (channel == silentChannel) {
            assembly.picks.push_back({.isSilent = true});
            continue;
        }
        if (channel < 1 || channel > channelCount) throw MergeError(MergeError::invalidFile, source);
        assembly.picks.push_back({0, static_cast<size_t>(channel - 1)});
    }
    return assembly;
}

Placement placementOf(const std::vector<std::string>& inputs, ChannelLayout layout) {
    // `keepOrder` is 5, one past the table's last row, so it finds no speakers and the inputs stay
    // in place.
    const Speakers* speakers = elementAt(speakersOfLayouts, static_cast<size_t>(layout));
    const bool reorders = speakers && speakers->count == inputs.size();
    Placement placement;
    for (size_t channel = 0; channel < inputs.size(); ++channel) {
        // For L, C, R under `lcr` this gives 0, 2, 1, so the file holds L, R, C.
        placement.inputOfChannel.emplace_back(reorders ? speakers->inputOfChannel[channel] : channel);
    }
    if (speakers && inputs.size() > 2) placement.channelMask = speakers->mask;
    return placement;
}

Assembly planMerge(const std::vector<std::string>& inputs, const Placement& placement, const AudioIdentity& identity) {
    Assembly assembly;
    for (const std::optional<size_t>& input : placement.inputOfChannel) {
        if (!input) {
            assembly.picks.push_back({.isSilent = true});
            continue;
        }
        if (*input >= inputs.size()) throw MergeError(MergeError::noInputs);
        assembly.sources.emplace_back(inputs[*input]);
        // The first source's info is fetched anew each time, as adding a source may move those
        // already in the vector.
        checkMergeable(assembly.sources.back(), assembly.sources.front().info());
        // Silent channels add no source, so source and channel numbers drift apart: inputs 0,
        // none, 1 give the picks 0:0, silence, 1:0.
        assembly.picks.push_back({assembly.sources.size() - 1, 0});
    }
    // Reached with an empty placement or one that is silent throughout; without a source there is
    // neither a format nor a length to write.
    if (assembly.sources.empty()) throw MergeError(MergeError::noInputs);
    assembly.channelMask = placement.channelMask;
    assembly.extraChunks = makeBextChunk(identity);
    return assembly;
}

Assembly planMerge(const std::vector<std::string>& inputs, ChannelLayout layout, const AudioIdentity& identity) {
    return planMerge(inputs, placementOf(inputs, layout), identity);
}

}  // namespace

Placement placementOnTrack(std::string_view format, std::span<const int64_t> lanes) {
    const int64_t channels = channelCount(format);
    // Where REAPER plays each channel of the track: as the order of its format says, else as the speakers of as many
    // channels lie in WAV order, else in place.
    std::vector<size_t> places(static_cast<size_t>(channels));
    std::iota(places.begin(), places.end(), size_t{0});
    const std::span<const int64_t> order = reaperChannelOrder(format);
    const auto* speakers = std::ranges::find(speakersOfLayouts, static_cast<size_t>(channels), &Speakers::count);
    const bool hasSpeakers = speakers != std::end(speakersOfLayouts);
    if (std::ssize(order) == channels) {
        std::ranges::copy(order, places.begin());
    } else if (hasSpeakers) {
        // Inverts the table's row, from the input of each channel to the channel of each input.
        // For six channels the places become 0, 2, 1, 4, 5, 3.
        for (size_t place = 0; place < speakers->count; ++place) places[speakers->inputOfChannel[place]] = place;
    }
    Placement placement;
    for (size_t input = 0; input < lanes.size(); ++input) {
        const int64_t lane = lanes[input];
        // Lanes must not be negative, as they serve as indexes. One beyond the format's channels
        // keeps its own number.
        const size_t place = lane < channels ? places[static_cast<size_t>(lane)] : static_cast<size_t>(lane);
        // Places skipped by the resize stay empty and so become silent: lanes 0 and 1 at places 0
        // and 2 leave place 1 without an input. If two inputs share a place, the later one wins.
        if (placement.inputOfChannel.size() <= place) placement.inputOfChannel.resize(place + 1);
        placement.inputOfChannel[place] = input;
    }
    // The mask is set only if the placement reaches exactly the format's channel count; one that
    // ends sooner would name speakers it has no channels for.
    if (hasSpeakers && channels > 2 && std::ssize(placement.inputOfChannel) == channels) {
        placement.channelMask = speakers->mask;
    }
    return placement;
}

// The row number is the enum value: 3 channels are found in row 1, `lcr`. A count without a row
// yields the end, 5, which is `keepOrder`, so rows and enumerators must be kept in step.
ChannelLayout layout(int64_t channelCount) {
    const auto* found = std::ranges::find(speakersOfLayouts, static_cast<size_t>(channelCount), &Speakers::count);
    return static_cast<ChannelLayout>(found - std::begin(speakersOfLayouts));
}

bool merge(const std::vector<std::string>& inputs, const std::string& output, ChannelLayout layout,
           const ByteProgress& progress) {
    return write(planMerge(inputs, layout, identityOfFileName(lastPathComponent(output))), output, "merge", progress);
}

bool merge(const std::vector<std::string>& inputs, const std::string& output, const Placement& placement,
           const ByteProgress& progress) {
    return write(planMerge(inputs, placement, identityOfFileName(lastPathComponent(output))), output, "merge",
                 progress);
}

bool mergeStamped(const std::vector<std::string>& inputs, const std::string& output) {
    const AudioIdentity identity = identityOfFileName(lastPathComponent(output));
    Assembly assembly = planMerge(inputs, ChannelLayout::keepOrder, identity);
    append(assembly.extraChunks, makeRegionChunk(identity.id1));
    // The separate kind keeps a plain merge of the same inputs, which lacks the region chunk, from
    // being taken for this one.
    return write(assembly, output, "stamped merge", {});
}

bool extractChannels(const std::string& source, const std::vector<int64_t>& channels, const std::string& output,
                     const ByteProgress& progress) {
    return write(planExtraction(source, channels), output, "extract", progress);
}

bool isMerge(const std::string& path, const std::vector<std::string>& inputs, ChannelLayout layout) {
    // An empty identity is enough here, since it shapes only the extra chunks and those do not
    // enter the origin.
    return isWritten(path, "merge", [&] { return planMerge(inputs, layout, {}); });
}

bool isMerge(const std::string& path, const std::vector<std::string>& inputs, const Placement& placement) {
    return isWritten(path, "merge", [&] { return planMerge(inputs, placement, {}); });
}

bool isStampedMerge(const std::string& path, const std::vector<std::string>& inputs) {
    // The kind must match the one `mergeStamped` passes; the region chunk can be omitted because
    // the kind already stands for it.
    return isWritten(path, "stamped merge", [&] { return planMerge(inputs, ChannelLayout::keepOrder, {}); });
}

bool isExtraction(const std::string& path, const std::string& source, const std::vector<int64_t>& channels) {
    return isWritten(path, "extract", [&] { return planExtraction(source, channels); });
}

}  // namespace quorvel::WAVMerger
