/*
 * Builds interleaved audio by picking channels out of several sample files. Copying splits the
 * frame range into pieces that up to four threads take in turn, each with its own `Interleaver`,
 * while the sources and picks are shared and only read. For each piece the interleaver reads the
 * same frames from every source, already in WAV byte order, and moves each picked channel into its
 * slot. A piece's place in the output follows from its frame number alone, so pieces may finish in
 * any order.
 */
#include "media/channel_copy.hpp"

#include <algorithm>

#include "media/sample_format.hpp"
#include "support/parallel.hpp"

namespace quorvel::WAVMerger {
namespace {

/// What one thread reads and writes at a time stays in the processor's cache.
constexpr int64_t pieceBytes = 256 << 10;
constexpr int64_t maxThreads = 4;

ChunkFile openSource(const std::string& path) {
    try {
        return ChunkFile(path);
    } catch (const FileError&) {
        throw MergeError(MergeError::invalidFile, path);
    }
}

/// One channel in a buffer of frames.
template <typename Byte>
struct Strided {
    Byte* first;
    // In bytes from one sample of the channel to its next, thus a whole frame: 6 for three
    // channels of 16 bits.
    size_t stride;
};

/// With a constant for `width`, each sample is a plain move instead of a call.
template <typename Width>
void copySamples(Strided<const uint8_t> from, Strided<uint8_t> to, size_t count, Width width) {
#pragma GCC unroll 8
    for (size_t i = 0; i < count; ++i) std::memcpy(to.first + i * to.stride, from.first + i * from.stride, width);
}

void copyChannel(Strided<const uint8_t> from, Strided<uint8_t> to, size_t count, size_t width) {
    switch (width) {
        case 2: return copySamples(from, to, count, std::integral_constant<size_t, 2>());
        case 3: return copySamples(from, to, count, std::integral_constant<size_t, 3>());
        case 4: return copySamples(from, to, count, std::integral_constant<size_t, 4>());
        default: return copySamples(from, to, count, width);
    }
}

/// The buffers of one thread.
class Interleaver {
public:
    // The first source's width is used for all, so there must be at least one source. The spans
    // are kept, not copied, and must outlive this object.
    Interleaver(std::span<const SampleSource> sources, std::span<const ChannelPick> picks)
        : sources_(sources),
          picks_(picks),
          width_(bytesPerSample(sources.front().info().bitsPerSample)),
          inputs_(sources.size()) {}

    size_t frameSize() const { return picks_.size() * width_; }

    // The returned view points into `output_`, so it holds only until the next call.
    ByteView frames(int64_t first, size_t count) {
        for (size_t i = 0; i < sources_.size(); ++i) {
            inputs_[i].resize(count * sources_[i].frameSize());
            sources_[i].read(first, inputs_[i]);
        }
        output_.resize(count * frameSize());
        for (size_t channel = 0; channel < picks_.size(); ++channel) {
            const ChannelPick& pick = picks_[channel];
            if (pick.isSilent) {
                // The reused buffer may still hold the piece before, so silence has to be written
                // out.
                fillSilence({&output_[channel * width_], frameSize()}, count);
                continue;
            }
            copyChannel({&inputs_[pick.source][pick.channel * width_], sources_[pick.source].frameSize()},
                        {&output_[channel * width_], frameSize()}, count, width_);
        }
        return output_;
    }

private:
    /// The 8-bit samples of a WAV file are unsigned, and are silent at their middle.
    void fillSilence(Strided<uint8_t> to, size_t count) const {
        const uint8_t silence = width_ == 1 ? 0x80 : 0;
        for (size_t i = 0; i < count; ++i) std::memset(to.first + i * to.stride, silence, width_);
    }

    std::span<const SampleSource> sources_;
    std::span<const ChannelPick> picks_;
    size_t width_;
    std::vector<Bytes> inputs_;
    Bytes output_;
};

}  // namespace

SampleSource::SampleSource(const std::string& path) : file_(openSource(path)), info_(readInfo(file_)) {}

size_t SampleSource::frameSize() const { return info_.channels * bytesPerSample(info_.bitsPerSample); }

void SampleSource::read(int64_t first, MutableByteView frames) const {
    try {
        file_.file().readExactly(info_.dataOffset + first * frameSize(), frames);
    } catch (const FileError&) {
        throw MergeError(MergeError::invalidFile, path());
    }
    if (info_.isSigned8Bit) {
        // Flipping the top bit turns signed into unsigned: 0x80 (-128) becomes 0, and 0 becomes
        // 0x80, the middle.
        for (uint8_t& sample : frames) sample ^= 0x80;
    } else if (info_.isBigEndian) {
        const int64_t width = bytesPerSample(info_.bitsPerSample);
        // `frames` must hold whole samples, or the last step would run past its end.
        for (auto sample = frames.begin(); sample != frames.end(); sample += width)
            std::reverse(sample, sample + width);
    }
}

void copyChannels(std::span<const SampleSource> sources, std::span<const ChannelPick> picks, int64_t first,
                  int64_t count, AtomicFile& output) {
    // Takes each source to be as wide as the first. This only sets the piece size; reads use each
    // source's own frame size.
    const size_t inputFrameSize = sources.size() * sources.front().frameSize();
    const size_t outputFrameSize = Interleaver(sources, picks).frameSize();
    // Two mono 24-bit sources make 6 bytes a frame on both sides, so a piece is 262144 / 6 = 43690
    // frames.
    const int64_t pieceFrames = std::max<int64_t>(pieceBytes / std::max(inputFrameSize, outputFrameSize), 1);
    const int64_t threads = std::clamp<int64_t>(count / pieceFrames, 1, maxThreads);
    const int64_t end = first + count;

    parallelFor(threads, [&](size_t thread) {
        Interleaver interleaver(sources, picks);
        // With four threads, thread 1 takes pieces 1, 5, 9 and so on, so no two write the same
        // frames.
        for (int64_t at = first + static_cast<int64_t>(thread) * pieceFrames; at < end; at += threads * pieceFrames) {
            output.writeAt(output.size() + at * outputFrameSize,
                           interleaver.frames(at, std::min(pieceFrames, end - at)));
        }
    });
}

}  // namespace quorvel::WAVMerger
