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
    /// `reservesIdentity`: the file keeps room, under filler chunks, for the identity chunks that a stamp would add,
    /// where `stampReservedIdentity` puts them once the file's name is known. A file too large for them has none.
    WavStreamWriter(const std::string& path, const WavFormat& format, bool reservesIdentity = false);

    /// Interleaved little-endian samples, in pieces of any length.
    void append(ByteView samples) { file_.append(samples); }

    uint64_t dataSize() const { return file_.size() - headerSize_; }

    /// Stores what the file is made of with it, as `AtomicFile::recordOrigin` does.
    void recordOrigin(std::string origin) { file_.recordOrigin(std::move(origin)); }

    void commit();

private:
    std::string path_;
    AtomicFile file_;
    WavFormat format_;
    uint64_t headerSize_ = 0;
    bool reservesIdentity_ = false;
};

/// Writes the identity chunks into the room that a `WavStreamWriter` kept for them, the same as a stamp gives the file
/// that it would have written without that room, named `fileName`. With `syncs`, the whole file is on the disk when
/// it returns. False, and the file as it was, when it keeps no such room. Throws `FileError`.
bool stampReservedIdentity(const std::string& path, std::string_view fileName, bool syncs);

}  // namespace quorvel
