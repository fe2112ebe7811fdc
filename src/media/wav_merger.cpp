#include "media/wav_merger.hpp"

#include <algorithm>

#include "media/audio_info.hpp"
#include "media/channel_copy.hpp"
#include "media/identity_chunks.hpp"
#include "media/wav_writer.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel::WAVMerger {
namespace {

constexpr int64_t blockFrames = 1 << 21;

struct Speakers {
    size_t count;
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
    std::vector<ChannelPick> picks;
    std::optional<uint32_t> channelMask;
    Bytes extraChunks;
};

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

void write(const Assembly& assembly, const std::string& path, const ByteProgress& progress) {
    int64_t frames = INT64_MAX;
    int64_t bytesPerFrame = 0;
    for (const SampleSource& source : assembly.sources) {
        if (isSameFile(source.path(), path)) throw MergeError(MergeError::invalidFile, path);
        frames = std::min(frames, source.info().frameCount);
        bytesPerFrame += static_cast<int64_t>(source.frameSize());
    }
    try {
        AtomicFile output(path);
        output.append(headerOf(assembly, frames));
        for (int64_t first = 0; first < frames; first += blockFrames) {
            const int64_t count = std::min(blockFrames, frames - first);
            copyChannels(assembly.sources, assembly.picks, first, count, output);
            if (progress) progress(count * bytesPerFrame);
        }
        output.commit();
    } catch (const FileError&) {
        throw MergeError(MergeError::invalidFile, path);
    }
    forgetAudioInfo(path);
}

void checkMergeable(const SampleSource& source, const WAVInfo& first) {
    const WAVInfo& info = source.info();
    if (info.sampleRate != first.sampleRate) throw MergeError(MergeError::sampleRateMismatch);
    if (info.bitsPerSample != first.bitsPerSample || info.isFloat != first.isFloat) {
        throw MergeError(MergeError::bitDepthMismatch);
    }
    if (info.channels != 1) throw MergeError(MergeError::invalidFile, source.path());
}

Assembly planMerge(const std::vector<std::string>& inputs, ChannelLayout layout, const AudioIdentity& identity) {
    if (inputs.empty()) throw MergeError(MergeError::noInputs);
    const Speakers* speakers = elementAt(speakersOfLayouts, static_cast<size_t>(layout));
    const bool reorders = speakers && speakers->count == inputs.size();

    Assembly assembly;
    for (size_t channel = 0; channel < inputs.size(); ++channel) {
        assembly.sources.emplace_back(inputs[reorders ? speakers->inputOfChannel[channel] : channel]);
        checkMergeable(assembly.sources.back(), assembly.sources.front().info());
        assembly.picks.push_back({channel, 0});
    }
    if (speakers && inputs.size() > 2) assembly.channelMask = speakers->mask;
    assembly.extraChunks = makeBextChunk(identity);
    return assembly;
}

}  // namespace

ChannelLayout layout(int64_t channelCount) {
    const auto* found = std::ranges::find(speakersOfLayouts, static_cast<size_t>(channelCount), &Speakers::count);
    return static_cast<ChannelLayout>(found - std::begin(speakersOfLayouts));
}

void merge(const std::vector<std::string>& inputs, const std::string& output, ChannelLayout layout,
           const ByteProgress& progress) {
    write(planMerge(inputs, layout, identityOfFileName(lastPathComponent(output))), output, progress);
}

void mergeStamped(const std::vector<std::string>& inputs, const std::string& output) {
    const AudioIdentity identity = identityOfFileName(lastPathComponent(output));
    Assembly assembly = planMerge(inputs, ChannelLayout::keepOrder, identity);
    append(assembly.extraChunks, makeRegionChunk(identity.id1));
    write(assembly, output, {});
}

void extractChannels(const std::string& source, const std::vector<int64_t>& channels, const std::string& output,
                     const ByteProgress& progress) {
    Assembly assembly;
    const int64_t channelCount = assembly.sources.emplace_back(source).info().channels;
    for (const int64_t channel : channels) {
        if (channel < 1 || channel > channelCount) throw MergeError(MergeError::invalidFile, source);
        assembly.picks.push_back({0, static_cast<size_t>(channel - 1)});
    }
    write(assembly, output, progress);
}

}  // namespace quorvel::WAVMerger
