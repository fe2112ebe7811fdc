#pragma once

#include "support/bytes.hpp"
#include "timing/samples.hpp"

// The chunks that say how samples are stored: "fmt " in the WAV family and "COMM" in AIFF.

namespace quorvel {

namespace waveFormatTag {
constexpr uint16_t pcm = 1;
constexpr uint16_t floatingPoint = 3;
constexpr uint16_t extensible = 0xFFFE;
}  // namespace waveFormatTag

/// No more of a format chunk than this is ever looked at.
constexpr size_t longestFormatBody = 40;

/// Integers wider than this are stored by no recorder, and no decoder here or in a session takes them.
constexpr int64_t widestIntegerSample = 32;

/// A depth such as 20 bits is stored in the next whole number of bytes.
constexpr int64_t bytesPerSample(int64_t bits) { return (bits + 7) / 8; }

/// How the samples of a WAV file are stored.
struct WavFormat {
    int64_t sampleRate = defaultSampleRate;
    int64_t channels = 1;
    int64_t bitsPerSample = 24;
    bool isFloat = false;
    std::optional<uint32_t> channelMask;  ///< With one, the format chunk is the extensible kind.

    int64_t frameSize() const { return channels * bytesPerSample(bitsPerSample); }
};

/// A "fmt " chunk as it was read.
struct FormatChunk {
    WavFormat format;
    uint16_t tag = 0;
    uint16_t encoding = 0;        ///< The tag, or that of the sub-format of the extensible kind.
    bool isUncompressed = false;  ///< Integers or floats, one frame directly behind the other.
    /// False for the extensible kind whose sub-format is none that is known, whatever its first two bytes say.
    bool hasKnownSubFormat = true;

    bool isIntegersOrFloats() const;
};

/// Empty for a body that is too short.
std::optional<FormatChunk> decodeFormatChunk(ByteView body);

/// The frames that a header claims and those that its file holds, counted alike for every header family.
struct FrameCounts {
    int64_t claimed = 0;
    int64_t held = 0;
    /// The file ends before the samples that its header claims.
    bool isCutShort() const { return held < claimed; }
};

/// The frames of `frameSize` bytes that `claimedSize` bytes of samples claim, and those that the `heldSize` bytes
/// that the file holds of them hold.
FrameCounts countFrames(int64_t frameSize, uint64_t claimedSize, uint64_t heldSize);

/// The body of a "fmt " chunk. Throws `Error` for a format that its fields cannot hold.
Bytes encodeFormatChunk(const WavFormat& format);

/// A "COMM" chunk as it was read.
struct CommonChunk {
    int64_t channels = 0;
    int64_t frameCount = 0;
    int64_t bitsPerSample = 0;
    int64_t sampleRate = 0;   ///< 0 when it is below 1 or beyond 63 bits.
    std::string compression;  ///< Only meaningful in an AIFC file.
};

/// Empty for a body that is too short.
std::optional<CommonChunk> decodeCommonChunk(ByteView body);

/// One of the uncompressed ways in which an AIFF or AIFF-C file stores its samples.
struct AIFFEncoding {
    std::string_view compression;
    bool isBigEndian;
    int64_t floatBits;  ///< 0 for integers.
};

/// How the samples of an AIFF file, or an AIFF-C one where `isAIFFC`, are stored; null where they are compressed.
const AIFFEncoding* findAIFFEncoding(const CommonChunk& common, bool isAIFFC);

/// The bytes at the start of an "SSND" chunk before its first sample: an offset and a block size, and the gap that
/// the offset gives. Empty where the chunk is too short to say.
std::optional<uint64_t> soundDataSkip(ByteView bodyStart);

}  // namespace quorvel
