/*
 * Translates between the raw bodies of WAV and AIFF format chunks and plain format values. The WAV
 * side reads and writes little-endian fields and handles both the short form and the extensible
 * one, in which the true encoding moves into the sub-format. The AIFF side only reads, with
 * big-endian numbers and a sample rate in 80-bit floating point. Bodies come without their chunk
 * headers, and one too short for its fixed fields gives no value instead of a partial one.
 */
#include "media/sample_format.hpp"

#include <algorithm>

#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

namespace wave {
constexpr Field<uint16_t> tag{0};
constexpr Field<uint16_t> channels{2};
constexpr Field<uint32_t> sampleRate{4};
constexpr Field<uint32_t> byteRate{8};
constexpr Field<uint16_t> blockAlign{12};
constexpr Field<uint16_t> bitsPerSample{14};
constexpr Field<uint16_t> extensionSize{16};
constexpr Field<uint16_t> validBits{18};
constexpr Field<uint32_t> channelMask{20};
constexpr Field<uint16_t> subFormat{24};
// The 14 bytes of the sub-format GUID after the two that hold the encoding; they end the body at
// 26 + 14 = 40 bytes.
constexpr uint8_t restOfSubFormatGUID[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
/// The sub-formats of ambisonic B-format, whose samples are stored as those of the plain kind are.
constexpr uint8_t restOfAmbisonicGUID[] = {0, 0, 0x21, 0x07, 0xD3, 0x11, 0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0};
}  // namespace wave

// Big-endian, so these are plain offsets.
namespace common {
constexpr size_t channels = 0;
constexpr size_t frameCount = 2;
constexpr size_t bitsPerSample = 6;
constexpr size_t rateExponent = 8;
constexpr size_t rateMantissa = 10;
constexpr size_t compression = 18;
}  // namespace common

/// The integer part of an 80-bit floating-point number, without its sign.
int64_t extendedToInt(uint16_t signAndExponent, uint64_t mantissa) {
    // The exponent bias of 16383 plus the 63 fraction bits of the mantissa. For 48000 the exponent
    // is 16398, so the shift is 48, and 0xBB80000000000000 >> 48 is 0xBB80, which is 48000.
    constexpr int exponentOfWholeMantissa = 16446;
    const int shift = exponentOfWholeMantissa - (signAndExponent & 0x7FFF);
    // A shift of 64 or more would be undefined, and one below 1 could give a number beyond
    // `int64_t`; both yield 0.
    return shift >= 1 && shift < 64 ? static_cast<int64_t>(mantissa >> shift) : 0;
}

}  // namespace

std::optional<FormatChunk> decodeFormatChunk(ByteView body) {
    // The first 16 bytes hold each field up to the bit depth, so this one check covers the
    // unconditional reads below, the block align included.
    if (body.size() < wave::bitsPerSample.end()) return std::nullopt;
    FormatChunk chunk;
    WavFormat& format = chunk.format;
    chunk.tag = *readField(body, wave::tag);
    format.channels = *readField(body, wave::channels);
    format.sampleRate = *readField(body, wave::sampleRate);
    format.bitsPerSample = *readField(body, wave::bitsPerSample);

    chunk.encoding = chunk.tag;
    if (chunk.tag == waveFormatTag::extensible) {
        // An extensible body too short to hold its sub-format is taken as PCM, without a channel
        // mask.
        chunk.encoding = waveFormatTag::pcm;
        if (body.size() >= longestFormatBody) {
            chunk.encoding = *readField(body, wave::subFormat);
            format.channelMask = readField(body, wave::channelMask);
            const ByteView rest = body.subspan(wave::subFormat.end(), std::size(wave::restOfSubFormatGUID));
            chunk.hasKnownSubFormat = std::ranges::equal(rest, wave::restOfSubFormatGUID) ||
                                      std::ranges::equal(rest, wave::restOfAmbisonicGUID);
        }
    }
    format.isFloat = chunk.encoding == waveFormatTag::floatingPoint;
    // A block larger than the computed frame holds bytes that the format does not account for:
    // with a frame size of 6, a block align of 8 is turned down.
    chunk.isUncompressed = chunk.isIntegersOrFloats() && *readField(body, wave::blockAlign) <= format.frameSize();
    return chunk;
}

// Counts whole frames only, once by the size that the header claims and once by what the file
// really holds. With 6-byte frames, 1000 bytes claimed and 605 held give 166 and 100. A frame size
// of zero or less returns before the division.
FrameCounts countFrames(int64_t frameSize, uint64_t claimedSize, uint64_t heldSize) {
    if (frameSize <= 0) return {};
    const auto size = static_cast<uint64_t>(frameSize);
    return {.claimed = static_cast<int64_t>(claimedSize / size),
            .held = static_cast<int64_t>(std::min(claimedSize, heldSize) / size)};
}

bool FormatChunk::isIntegersOrFloats() const {
    return hasKnownSubFormat && (encoding == waveFormatTag::pcm || encoding == waveFormatTag::floatingPoint);
}

Bytes encodeFormatChunk(const WavFormat& format) {
    const uint16_t encoding = format.isFloat ? waveFormatTag::floatingPoint : waveFormatTag::pcm;
    const auto bits = narrow<uint16_t>(format.bitsPerSample, "bit depth");
    // A channel mask decides the form: without one the body is the short 16 bytes with the
    // encoding as its tag, with one it is the long form and the encoding goes into the sub-format.
    Bytes body(format.channelMask ? longestFormatBody : wave::bitsPerSample.end());
    writeField(body, wave::tag, format.channelMask ? waveFormatTag::extensible : encoding);
    writeField(body, wave::channels, narrow<uint16_t>(format.channels, "channel count"));
    writeField(body, wave::sampleRate, narrow<uint32_t>(format.sampleRate, "sample rate"));
    writeField(body, wave::blockAlign, narrow<uint16_t>(format.frameSize(), "frame size"));
    writeField(body, wave::byteRate, narrow<uint32_t>(format.sampleRate * format.frameSize(), "byte rate"));
    writeField(body, wave::bitsPerSample, bits);
    if (format.channelMask) {
        // Counts only the bytes after the size field itself: 40 - 18 = 22.
        writeField(body, wave::extensionSize, longestFormatBody - wave::extensionSize.end());
        writeField(body, wave::validBits, bits);
        writeField(body, wave::channelMask, *format.channelMask);
        writeField(body, wave::subFormat, encoding);
        writeBytes(body, wave::subFormat.end(), wave::restOfSubFormatGUID);
    }
    return body;
}

std::optional<CommonChunk> decodeCommonChunk(ByteView body) {
    // The mantissa ends at byte 18, behind all the other fixed fields, so once it can be read the
    // dereferences below hold. The compression lies after it and may be missing, as in a plain
    // AIFF.
    const auto mantissa = readBE<uint64_t>(body, common::rateMantissa);
    if (!mantissa) return std::nullopt;
    return CommonChunk{
        .channels = *readBE<uint16_t>(body, common::channels),
        .frameCount = *readBE<uint32_t>(body, common::frameCount),
        .bitsPerSample = *readBE<uint16_t>(body, common::bitsPerSample),
        .sampleRate = extendedToInt(*readBE<uint16_t>(body, common::rateExponent), *mantissa),
        .compression = std::string(asText(clampedSlice(body, common::compression, 4))),
    };
}

const AIFFEncoding* findAIFFEncoding(const CommonChunk& common, bool isAIFFC) {
    static constexpr AIFFEncoding encodings[] = {{"none", true, 0}, {"twos", true, 0},  {"in24", true, 0},
                                                 {"in32", true, 0}, {"sowt", false, 0}, {"fl32", true, 32},
                                                 {"fl64", true, 64}};
    // A plain AIFF counts as uncompressed whatever follows its fixed fields, and so does an AIFF-C
    // without a compression type. Lowercasing lets "NONE" and "FL32" match the table, whose
    // entries must therefore stay lowercase.
    const std::string compression =
        asciiLowercased(isAIFFC && !common.compression.empty() ? common.compression : "NONE");
    for (const AIFFEncoding& encoding : encodings) {
        // The pointer leads into a static table, so it stays valid and the caller must not free
        // it; a compression that is not listed gives null.
        if (encoding.compression == compression) return &encoding;
    }
    return nullptr;
}

std::optional<uint64_t> soundDataSkip(ByteView bodyStart) {
    constexpr uint64_t prefixSize = 8;
    const auto offset = readBE<uint32_t>(bodyStart, 0);
    if (!offset) return std::nullopt;
    // The samples start after the offset and block size fields, four bytes each, plus the offset:
    // 512 gives 520. The sum is made in 64 bits, so even the largest offset cannot wrap.
    return prefixSize + *offset;
}

}  // namespace quorvel
