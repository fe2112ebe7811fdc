#include "media/stream_headers.hpp"

#include <fmt/core.h>

#include "platform/files.hpp"
#include "support/bytes.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

bool startsWith(ByteView data, size_t offset, std::string_view text) {
    const auto piece = slice(data, offset, text.size());
    return piece && asText(*piece) == text;
}

/// A FLAC file: its STREAMINFO block, then the first frame after the last block of metadata.
std::optional<ProbedAudioFormat> readFlac(const InputFile& file) {
    constexpr size_t streamInfoLength = 34;
    const Bytes head = file.read(0, 8 + streamInfoLength);
    if (!startsWith(head, 0, "fLaC") || head.size() < 8 + streamInfoLength || (head[4] & 0x7F) != 0 ||
        readBE<uint32_t>(head, 4).value_or(0) % (1U << 24) != streamInfoLength) {
        return std::nullopt;
    }
    // 20 bits of sample rate, 3 of channels less one, 5 of bits per sample less one, and 36 of frames.
    const uint64_t packed = *readBE<uint64_t>(head, 18);
    const auto rate = static_cast<int64_t>(packed >> 44);
    const auto channels = static_cast<int64_t>((packed >> 41) % 8 + 1);
    const auto bits = static_cast<int64_t>((packed >> 36) % 32 + 1);
    const uint64_t frames = packed % (uint64_t{1} << 36);
    if (rate == 0) return std::nullopt;

    // A file holds a few blocks of metadata: one that seems to hold hundreds, or a second STREAMINFO, is damaged.
    constexpr int mostBlocks = 256;
    constexpr uint8_t invalidType = 127;
    uint64_t offset = 4;
    for (int blocks = 0;; ++blocks) {
        const Bytes block = file.read(offset, 4);
        const uint8_t type = block.empty() ? invalidType : block[0] & 0x7F;
        if (block.size() < 4 || blocks == mostBlocks || type == invalidType || (blocks > 0 && type == 0)) {
            return std::nullopt;
        }
        offset += 4 + *readBE<uint32_t>(block, 0) % (1U << 24);
        if ((block[0] & 0x80) != 0) break;
    }
    const Bytes frame = file.read(offset, 2);
    if (frame.size() < 2 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8) return std::nullopt;

    ProbedAudioFormat format{.sampleRate = rate, .channels = channels, .bitsPerSample = bits};
    // The length to the microsecond, as ffprobe states it, so that a clip ends where it would with ffprobe asked. A
    // file written where its writer could not go back to its header, such as into a pipe, states none, nor does
    // ffprobe.
    const double seconds = static_cast<double>(frames) * (1.0 / static_cast<double>(rate));
    if (frames > 0) format.seconds = parseReal(fmt::format("{:.6f}", seconds));
    return format;
}

/// An Ogg file whose first page holds a Vorbis identification header alone, and whose next page, of the same stream,
/// starts with its comment header.
std::optional<ProbedAudioFormat> readVorbis(const InputFile& file) {
    constexpr size_t pageHeader = 27;
    constexpr size_t identification = 30;
    constexpr size_t nextPage = pageHeader + 1 + identification;
    const Bytes head = file.read(0, nextPage + pageHeader + 1 + 255 + 7);
    const auto isPage = [&](size_t at) { return startsWith(head, at, "OggS") && head.size() > at + pageHeader; };
    if (!isPage(0) || head.size() < nextPage || head[4] != 0 || (head[5] & 0x02) == 0 || head[26] != 1 ||
        head[pageHeader] != identification) {
        return std::nullopt;
    }
    const size_t packet = pageHeader + 1;
    if (!startsWith(head, packet, "\x01vorbis") || readLE<uint32_t>(head, packet + 7) != 0U ||
        (head[packet + identification - 1] & 1) == 0) {
        return std::nullopt;
    }
    const int64_t channels = head[packet + 11];
    const int64_t rate = *readLE<uint32_t>(head, packet + 12);
    if (!isPage(nextPage) || head[nextPage + 4] != 0 || (head[nextPage + 5] & 0x03) != 0 ||
        readLE<uint32_t>(head, nextPage + 14) != readLE<uint32_t>(head, 14)) {
        return std::nullopt;
    }
    const size_t comment = nextPage + pageHeader + head[nextPage + 26];
    if (channels == 0 || rate == 0 || !startsWith(head, comment, "\x03vorbis")) return std::nullopt;
    return ProbedAudioFormat{.sampleRate = rate, .channels = channels, .isLossy = true};
}

/// What a frame header of MPEG audio tells: only Layer III, the one that ffprobe calls MP3, of a bit rate it states.
struct MP3Frame {
    int64_t version;  ///< 3 for MPEG-1, 2 for MPEG-2, 0 for MPEG-2.5.
    int64_t sampleRate;
    int64_t channels;
    uint64_t length;
};

std::optional<MP3Frame> readMP3Frame(ByteView data, size_t offset) {
    constexpr int64_t mpeg1Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    constexpr int64_t mpeg2Rates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    constexpr int64_t sampleRates[] = {44100, 48000, 32000};
    const auto header = readBE<uint32_t>(data, offset);
    if (!header || *header >> 21 != 0x7FF) return std::nullopt;
    const auto field = [&](int shift, uint32_t bits) {
        return static_cast<int64_t>((*header >> shift) % (1U << bits));
    };
    const int64_t version = field(19, 2);
    const int64_t bitRateIndex = field(12, 4);
    const int64_t rateIndex = field(10, 2);
    if (version == 1 || field(17, 2) != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    const int64_t bitRate = (version == 3 ? mpeg1Rates : mpeg2Rates)[bitRateIndex - 1] * 1000;
    const int64_t sampleRate = sampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int64_t length = (version == 3 ? 144 : 72) * bitRate / sampleRate + field(9, 1);
    return MP3Frame{version, sampleRate, field(6, 2) == 3 ? 1 : 2, static_cast<uint64_t>(length)};
}

std::optional<ProbedAudioFormat> readMP3(const InputFile& file) {
    constexpr size_t tagHeader = 10;
    const Bytes tag = file.read(0, tagHeader);
    uint64_t offset = 0;
    if (startsWith(tag, 0, "ID3") && tag.size() == tagHeader) {
        // Its size in four bytes of seven bits, then a footer of ten bytes where its flags say so.
        for (size_t at = 6; at < tagHeader; ++at) offset = offset * 128 + (tag[at] & 0x7F);
        offset += tagHeader + ((tag[5] & 0x10) != 0 ? tagHeader : 0);
    }
    const Bytes first = file.read(offset, 4);
    const auto frame = readMP3Frame(first, 0);
    if (!frame) return std::nullopt;
    const Bytes second = file.read(offset + frame->length, 4);
    const auto next = readMP3Frame(second, 0);
    if (!next || next->version != frame->version || next->sampleRate != frame->sampleRate ||
        next->channels != frame->channels) {
        return std::nullopt;
    }
    return ProbedAudioFormat{.sampleRate = frame->sampleRate, .channels = frame->channels, .isLossy = true};
}

}  // namespace

std::optional<ProbedAudioFormat> readStreamHeaders(const std::string& path) {
    try {
        const InputFile file(path);
        if (auto format = readFlac(file)) return format;
        if (auto format = readVorbis(file)) return format;
        return lowercaseExtension(path) == "mp3" ? readMP3(file) : std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

}  // namespace quorvel
