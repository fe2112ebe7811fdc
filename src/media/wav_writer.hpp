#pragma once

#include "media/sample_format.hpp"
#include "platform/atomic_file.hpp"

namespace quorvel {

/// All that precedes `dataSize` bytes of samples: RIFF while the sizes fit, else RF64. `extraChunks` go between the
/// format and the data. Throws `Error` for a format that the header's fields cannot hold.
Bytes wavHeader(const WavFormat& format, uint64_t dataSize, ByteView extraChunks = {});

/// Writes a WAV or RF64 file whose length is not known in advance. It gets its name only with `commit`.
class WavStreamWriter {
public:
    WavStreamWriter(const std::string& path, const WavFormat& format);

    /// Interleaved little-endian samples, in pieces of any length.
    void append(ByteView samples) { file_.append(samples); }

    uint64_t dataSize() const { return file_.size() - headerSize_; }

    void commit();

private:
    AtomicFile file_;
    WavFormat format_;
    uint64_t headerSize_ = 0;
};

}  // namespace quorvel
