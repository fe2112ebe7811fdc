#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/bytes.hpp"
#include "timing/samples.hpp"

namespace quorvel {

/// The sample rates that audio files hold. A header that gives another rate is damaged, and its file is not read.
constexpr int64_t lowestSampleRate = 1'000;
constexpr int64_t highestSampleRate = 1'536'000;

constexpr bool isAudioSampleRate(int64_t rate) { return rate >= lowestSampleRate && rate <= highestSampleRate; }

/// The most channels of one file that a Pro Tools session enters, as its entry gives them in one byte. A wider file is
/// entered offline under its name, and a bundle does not take it in.
constexpr int64_t mostSessionFileChannels = 255;

/// What the header of an audio file says.
struct PTXAudioFileInfo {
    std::string name;
    int64_t frameCount = 0;  ///< Of those that the file holds.
    /// Where the file ends before the samples that its header claims: their number, which it does not hold.
    std::optional<int64_t> claimedFrameCount;
    int64_t sampleRate = defaultSampleRate;
    int64_t channels = 1;
    int64_t bitDepth = 24;
    std::optional<Bytes> materialID1;  ///< Bytes 0 to 7 of the UMID's material number.
    std::optional<Bytes> materialID2;  ///< Bytes 8 to 15.
    std::optional<Bytes> reservedID;
    std::optional<Bytes> umidHead;  ///< The 16 bytes of the UMID before its material number.
    std::optional<int64_t> formatTag;
    std::optional<uint32_t> channelMask;
    bool operator==(const PTXAudioFileInfo&) const = default;
};

}  // namespace quorvel
