#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// The kinds of work that media can need, in the order in which they are shown.
enum class PreflightFileCategoryID { noChannelMask, mergeSplitMono, polyExtract, srResample, formatTranscode };

/// What the user is told of a category.
struct PreflightFileCategory {
    std::string_view rawValue;
    std::string_view title;
    std::string_view explanation;
    bool isWarning = false;
};
const PreflightFileCategory& describe(PreflightFileCategoryID category);

/// A file, or a group of split-mono files, that the conversion will have to rework.
struct PreflightFileEntry {
    PreflightFileCategoryID category{};
    std::string name;
    int64_t channelCount = 0;  ///< 0 when unknown, as is the rate.
    int64_t sampleRate = 0;
    std::string fromText;  ///< "WAV 24-bit PCM"
    std::string toText;    ///< "→ 48000 Hz"
    std::optional<int64_t> sizeBytes;
    bool operator==(const PreflightFileEntry&) const = default;
};

struct PreflightFileReport {
    std::vector<PreflightFileEntry> entries;

    /// The categories that have entries, in their order.
    std::vector<PreflightFileCategoryID> categories() const;

    std::vector<PreflightFileEntry> entriesIn(PreflightFileCategoryID category) const;

    /// The size of a category's files, as far as it is known.
    int64_t totalBytes(PreflightFileCategoryID category) const;
};

namespace PreflightFileScanner {

/// Lists the split-mono groups among the files and, `forProTools`, the files that must be transcoded or resampled.
/// A rate of 0 is unknown.
PreflightFileReport scan(const std::vector<std::string>& paths, bool forProTools, int64_t sessionSampleRate);

}  // namespace PreflightFileScanner
}  // namespace quorvel
