#pragma once

#include "media/wav_info.hpp"
#include "platform/atomic_file.hpp"

namespace quorvel::WAVMerger {

/// A file whose samples are to be copied. It throws `MergeError`.
class SampleSource {
public:
    explicit SampleSource(const std::string& path);

    const std::string& path() const { return file_.file().path(); }
    const WAVInfo& info() const { return info_; }
    size_t frameSize() const;

    /// Fills `frames` from the frame `first` on, as a WAV file would store them.
    void read(int64_t first, MutableByteView frames) const;

private:
    ChunkFile file_;
    WAVInfo info_;
};

/// Where one channel of the output comes from; both count from 0. A channel that is silent comes from no source.
struct ChannelPick {
    size_t source = 0;
    size_t channel = 0;
    bool isSilent = false;
};

/// Interleaves `count` frames from `first` on into their place behind the header that `output` holds. The sources have
/// one bit depth. Memory stays at a few megabytes whatever the count.
void copyChannels(std::span<const SampleSource> sources, std::span<const ChannelPick> picks, int64_t first,
                  int64_t count, AtomicFile& output);

}  // namespace quorvel::WAVMerger
