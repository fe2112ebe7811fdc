#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/report.hpp"
#include "preflight/preflight.hpp"
#include "ptx/read/stats.hpp"

// The lines that sum up a loaded session, and the contents of the preflight panel.

namespace quorvel::ui {

/// The caption lines under the input: product, format, counts and video.
std::vector<std::string> ptxSummaryLines(const ptx::read::PTXStats& stats);
std::vector<std::string> rppSummaryLines(const RPPPreflightReport& report);

/// The detail of the "Ready" card.
std::string ptxReadySummary(const ptx::read::PTXStats& stats, const std::optional<PTXPreflightResult>& preflight);
std::string rppReadySummary(const RPPPreflightReport& report, const std::optional<PTXPreflightResult>& preflight);

/// What the preflight panel lists, derived afresh from the analysis.
struct PreflightPanelContent {
    using Entries = std::vector<RPPPreflightReport::Entry>;

    std::vector<PreflightFileCategoryID> conversionCategories;
    std::vector<PreflightFileCategoryID> warningCategories;
    Entries mixedFormatEntries;
    Entries folderEntries;
    std::vector<std::pair<std::string, Entries>> warningGroups;  ///< By category, sorted.
    size_t wideTrackCount = 0;
    size_t errorCount = 0;

    bool hasWarnings() const;
};
PreflightPanelContent preflightPanelContent(const std::optional<PTXPreflightResult>& preflight,
                                            const std::optional<RPPPreflightReport>& report);

/// "Pool: 3 missing of 88 audio files, 1 video file linked", each kind apart, behind `of`, which says whose files
/// they are; empty when the preflight counted no file.
std::string fileCountText(const PTXPreflightResult& preflight, std::string_view of);

/// The category of the preflight's warnings of files that clips play and that were not found.
constexpr const char* offlineFilesCategory = "Offline files";
/// The category of the files that a run plays from the paths that the session recorded, outside its folder.
constexpr const char* outsideFilesCategory = "Played from outside the session's folder";

/// A report's text as the window shows it: a name that the text sets between backticks, as `MASTER Bus`, is shown as
/// the plain name. A backtick without its pair stays.
std::string withPlainNames(std::string_view text);

/// "✗ 2 tracks with >10 channels — converter currently supports max 7.1.2"
std::string wideTrackText(size_t count);

}  // namespace quorvel::ui
