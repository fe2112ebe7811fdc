#pragma once

#include <string>
#include <vector>

#include "model/report.hpp"
#include "preflight/file_scanner.hpp"

// The texts of the preflight rows and their popovers.

#include "support/text.hpp"

namespace quorvel::ui {

/// A size as the file browser writes it, in kilobytes, megabytes or gigabytes of 1000: "12 KB", "1.2 MB".
std::string formatByteCount(int64_t bytes);

/// The sum of the known sizes.
int64_t totalEntrySize(const std::vector<PreflightFileEntry>& entries);

/// "Merge split-mono: 3 merged files (1.2 MB)", "Sample rate resample: 1 file"
std::string categoryRowLabel(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries);

/// The popover's heading: "Merge split-mono — 3 merged files (1.2 MB)"
std::string categoryPopoverTitle(PreflightFileCategoryID category, const std::vector<PreflightFileEntry>& entries);

/// What the popover tells beside the explanation; only a missing channel layout has a remedy.
std::string categoryFixHint(PreflightFileCategoryID category);

/// "2ch · 48000Hz · WAV 24-bit · 1.2 MB · → 48000 Hz", without the parts that are empty.
std::string entryDetailLine(const PreflightFileEntry& entry);

/// "01:02:05"; fractions of a second are dropped. Empty for a time that is not finite.
std::string clockText(double seconds);

/// "• Take 2 @ 00:01:05", and "• Take 2 — track 'Vox' @ 00:01:05" when the entry names its track too.
std::string warningEntryLine(const RPPPreflightReport::Entry& entry);

/// The row under "Automatic conversions" when there is no work: it says that all files are ready only when none is
/// missing.
std::string nothingToProcessText(size_t missingCount);

/// The paged list of a popover, 20 files to a page.
constexpr size_t entriesPerPage = 20;
size_t pageCount(size_t entryCount);

/// "3 tracks will be split (mixed clip formats)" and its folder and warning-group kin.
std::string mixedFormatRowText(size_t count);
std::string folderWithClipsRowText(size_t count);
std::string conversionWarningRowText(const std::string& title, size_t count);

/// "s" unless the count is exactly 1.
inline std::string pluralS(size_t count) { return count == 1 ? "" : "s"; }

}  // namespace quorvel::ui
