#pragma once

#include "media/chunk_file.hpp"

namespace quorvel::WAVMerger {

/// A failure to read, merge or extract samples.
class MergeError : public Error {
public:
    enum Case { invalidFile, noInputs, sampleRateMismatch, bitDepthMismatch, lengthMismatch };

    /// `path` is the file that is invalid.
    explicit MergeError(Case which, std::string_view path = {});

    Case which() const { return case_; }

private:
    Case case_;
};

/// What it takes to stream the samples of a file.
struct WAVInfo {
    int64_t sampleRate = 0;
    int64_t bitsPerSample = 0;
    int64_t channels = 0;
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
    int64_t frameCount = 0;  ///< Of those that the header claims, the frames that the file holds.
    bool isBigEndian = false;
    bool isFloat = false;
    bool isSigned8Bit = false;     ///< As in AIFF; the 8-bit samples of a WAV file are unsigned.
    bool endsEarly = false;        ///< The file ends before the samples that its header claims.
    bool claimsNoSamples = false;  ///< Which a file may hold all the same, behind the header.

    /// Whether the header leaves nothing to doubt: the file holds all that it claims, in whole frames of a width that
    /// every decoder takes. Of the others, `findCutShort` and `readAudioInfo` tell what is wrong.
    bool leavesNoDoubt() const;
};

/// Reads the header of an uncompressed WAV, RF64 or AIFF file, without a cache; throws `MergeError`.
WAVInfo readInfo(const std::string& path);
WAVInfo readInfo(const ChunkFile& file);

}  // namespace quorvel::WAVMerger
