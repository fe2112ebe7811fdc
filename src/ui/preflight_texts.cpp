/*
 * Builds the words and numbers of the preflight rows and popovers as plain strings, with no
 * widgets and no stored state. The row label and popover title of a category share one counting
 * helper, which adds up the known sizes and formats them, so the two cannot disagree. An empty
 * string returned from here means that there is nothing to show, and callers leave that part out.
 */
#include "ui/preflight_texts.hpp"

#include <fmt/core.h>

#include <cmath>

#include "support/text.hpp"
#include "timing/clock.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

std::string formatByteCount(int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const double value = static_cast<double>(bytes);
    // The limits sit where rounding would reach 1000: 999,499 bytes is "999 KB", while 999,500
    // would round to "1000 KB" and becomes "1.0 MB" instead. The minimum of 1 keeps a 200-byte
    // file from reading "0 KB".
    if (std::abs(value) < 999'500) return fmt::format("{} KB", std::max<int64_t>(1, std::llround(value / 1e3)));
    // The same idea at one decimal: 999,950,000 bytes would print as "1000.0 MB", so it goes on to
    // "1.00 GB".
    if (std::abs(value) < 999'950'000) return fmt::format("{:.1f} MB", value / 1e6);
    return fmt::format("{:.2f} GB", value / 1e9);
}

int64_t totalEntrySize(const std::vector<PreflightFileEntry>& entries) {
    int64_t total = 0;
    // An unknown size adds 0, so the total is a lower bound when some sizes are missing.
    for (const PreflightFileEntry& entry : entries) total += entry.sizeBytes.value_or(0);
    return total;
}

namespace {

/// A merge entry stands for the one file that its group is merged into.
std::string countedFiles(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries) {
    const std::string_view noun = category == PreflightFileCategoryID::mergeSplitMono ? "merged file" : "file";
    std::string text = fmt::format("{} {}{}", entries.size(), noun, pluralS(entries.size()));
    // A total of 0 is left out, so that files of unknown size are not shown as "(Zero KB)".
    if (const int64_t total = totalEntrySize(entries); total > 0) text += " (" + formatByteCount(total) + ")";
    return text;
}

}  // namespace

std::string categoryRowLabel(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries) {
    return std::string(describe(category).title) + ": " + countedFiles(category, entries);
}

std::string categoryPopoverTitle(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries) {
    return std::string(describe(category).title) + " — " + countedFiles(category, entries);
}

std::string categoryFixHint(PreflightFileCategoryID category) {
    // The empty text tells the popover to add no hint.
    if (category != PreflightFileCategoryID::noChannelMask) return "";
    return "In Pro Tools: File → Save Copy In…, set Audio File Format = BWF (.WAV), Bit Depth = 24-bit PCM. PT "
           "rewrites "
           "the source files with a proper channel mask. In Reaper: re-render the files with surround output enabled "
           "and a channel-layout-aware renderer (Reaper's built-in render doesn't always set the mask).";
}

std::string entryDetailLine(const PreflightFileEntry& entry) {
    // Channel count and rate are skipped below 1, but a size is skipped only when unknown: a known
    // size of 0 still reads "Zero KB".
    std::vector<std::string> parts;
    if (entry.channelCount >= 1) parts.push_back(fmt::format("{}ch", entry.channelCount));
    if (entry.sampleRate >= 1) parts.push_back(fmt::format("{}Hz", entry.sampleRate));
    if (!entry.fromText.empty()) parts.push_back(entry.fromText);
    if (entry.sizeBytes) parts.push_back(formatByteCount(*entry.sizeBytes));
    if (!entry.toText.empty()) parts.push_back(entry.toText);
    return joined(parts, " · ");
}

std::string clockText(double seconds) {
    // The upper limit lies just under the largest 64-bit integer, about 9.22e18; converting a
    // larger double would be undefined. The finite check covers NaN, which passes both
    // comparisons.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 9.2e18) return "";
    return hoursMinutesSeconds(static_cast<int64_t>(seconds));
}

std::string warningEntryLine(const RPPPreflightReport::Entry& entry) {
    // An entry about nothing in particular is told by its message, which may name the files.
    if (!entry.clip && !entry.track) return "• " + withPlainNames(entry.message);
    // The clip comes first when both are set; the track then follows in the next step. One of them
    // is present, as the return above took the other case.
    std::string line = "• " + (entry.clip ? *entry.clip : *entry.track);
    // A clip's line also says which track it is on, so that it can be found.
    if (entry.clip && entry.track) line += " — track '" + *entry.track + "'";
    if (entry.time) {
        // A time that clockText turns down leaves no dangling "@" behind.
        if (const std::string clock = clockText(*entry.time); !clock.empty()) line += " @ " + clock;
    }
    return line;
}

std::string nothingToProcessText(size_t missingCount) {
    if (missingCount == 0) return "Nothing to process — all source files are ready for direct use.";
    // For one missing file this ends "1 file is missing.", for two "2 files are missing."
    return fmt::format("Nothing to process among the files found — {} file{} {} missing.", missingCount,
                       pluralS(missingCount), missingCount == 1 ? "is" : "are");
}

// Rounds up: 20 entries give 39 / 20 = 1 page and 21 give 40 / 20 = 2. No entries still count as
// one page, so "Page 1 of 1" would hold.
size_t pageCount(size_t entryCount) { return std::max<size_t>(1, (entryCount + entriesPerPage - 1) / entriesPerPage); }

std::string mixedFormatRowText(size_t count) {
    return fmt::format("{} track{} will be split (mixed clip formats)", count, pluralS(count));
}

std::string folderWithClipsRowText(size_t count) {
    return fmt::format("{} folder track{} with clips → sibling _Audio track", count, pluralS(count));
}

std::string conversionWarningRowText(const std::string& title, size_t count) {
    // Entries are about tracks, clips or files alike, so the count names none of them.
    return fmt::format("{} — {} warning{}", title, count, pluralS(count));
}

}  // namespace quorvel::ui
