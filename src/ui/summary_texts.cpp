/*
 * Turns the figures of a loaded session into what the window shows: caption lines, the detail of
 * the "Ready" card and the contents of the preflight panel. The functions read their arguments and
 * keep nothing between calls, so a changed analysis needs a new call. Sessions of both directions
 * go through the same small helpers for counts, video and missing files, which keeps their wording
 * alike. Optional figures that are absent are left out of a line.
 */
#include "ui/summary_texts.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "ui/preflight_texts.hpp"

namespace quorvel::ui {
namespace {

std::string videoLine(int64_t tracks, int64_t clips, int64_t files) {
    return fmt::format("Video: {}, {}, {}", counted(tracks, "track"), counted(clips, "clip"), counted(files, "file"));
}

/// "12 tracks, 340 clips, 25 fades"
std::string trackClipFadeCounts(int64_t tracks, int64_t clips, int64_t fades) {
    return fmt::format("{}, {}, {}", counted(tracks, "track"), counted(clips, "clip"), counted(fades, "fade"));
}

/// ", 88 files played"
std::string filesPlayedText(int64_t files) { return ", " + counted(files, "file") + " played"; }

std::string filesText(size_t count, std::string_view kind) {
    return fmt::format("{} {} file{}", count, kind, count == 1 ? "" : "s");
}

/// "3 audio files and 1 video file", of those missing.
std::string missingFilesText(const PTXPreflightResult& preflight) {
    std::vector<std::string> parts;
    for (const auto& [kind, noun] :
         {std::pair{PTXMissingFileKind::audio, "audio"}, {PTXMissingFileKind::video, "video"}}) {
        // A kind with nothing missing adds no part: 3 audio files and no video read "3 audio
        // files", without a dangling "and".
        if (const size_t missing = preflight.missingCount(kind)) parts.push_back(filesText(missing, noun));
    }
    return fmt::format("{}", fmt::join(parts, " and "));
}

// Brings its own line break, so a caller appends it directly. With no preflight or nothing missing
// it is empty and leaves no blank line behind.
std::string missingLine(const std::optional<PTXPreflightResult>& preflight) {
    if (!preflight || preflight->missing.empty()) return "";
    return fmt::format("\n⚠ {} missing — Relink", missingFilesText(*preflight));
}

}  // namespace

std::vector<std::string> ptxSummaryLines(const ptx::read::PTXStats& stats) {
    std::vector<std::string> lines;
    // Version and platform hang on the product: without one they are not shown, and the format
    // line becomes the first.
    if (stats.ptProduct) {
        std::string product = *stats.ptProduct;
        if (stats.ptVersion) product += " " + *stats.ptVersion;
        if (stats.ptPlatform) product += " (" + *stats.ptPlatform + ")";
        lines.push_back(product);
    }
    std::string format = fmt::format("{} Hz", stats.sampleRate);
    if (stats.bitDepth) format += fmt::format(", {}-bit", *stats.bitDepth);
    if (stats.frameRate) format += ", " + *stats.frameRate;
    if (stats.sessionStartTC) format += ", start " + *stats.sessionStartTC;
    lines.push_back(format);

    std::string counts = trackClipFadeCounts(stats.trackCount, stats.clipCount, stats.fadeCount);
    // From here on a count of 0 is left out, whereas tracks, clips and fades are given even at 0.
    if (stats.audioFileCount >= 1) counts += filesPlayedText(stats.audioFileCount);
    if (stats.automationPointCount >= 1) counts += ", " + counted(stats.automationPointCount, "vol point");
    if (stats.clipGainCount >= 1) counts += fmt::format(", {} clip gain", stats.clipGainCount);
    lines.push_back(counts);
    // Either count is enough, so a video track without clips still gets its line.
    if (stats.videoTrackCount > 0 || stats.videoClipCount > 0)
        lines.push_back(videoLine(stats.videoTrackCount, stats.videoClipCount, stats.videoFileCount));
    return lines;
}

std::vector<std::string> rppSummaryLines(const RPPPreflightReport& report) {
    std::vector<std::string> lines;
    // A view into the report's string, narrowed below without a copy. One pair of surrounding
    // quotes is dropped, and what is empty after that reads as unknown. The length check keeps a
    // lone quote from counting as both ends.
    std::string_view version = report.reaperVersion;
    if (version.size() >= 2 && version.front() == '"' && version.back() == '"')
        version = version.substr(1, version.size() - 2);
    lines.push_back("Reaper " + (version.empty() ? std::string("(version unknown)") : std::string(version)));
    std::string format = fmt::format("Session SR: {} Hz", report.sessionSampleRate);
    if (!report.frameRateName.empty()) format += ", " + report.frameRateName + " fps";
    if (report.startTimecode) format += ", start " + *report.startTimecode;
    lines.push_back(format);

    std::vector<std::string> musical;
    if (report.tempoBPM) {
        std::string tempo = fmt::format("{:.2f} BPM", *report.tempoBPM);
        // The tempo shown counts as one of the points: 3 points at 120 read "120.00 BPM (+2
        // more)", a single point just "120.00 BPM".
        if (report.tempoPointCount - 1 > 0) tempo += fmt::format(" (+{} more)", report.tempoPointCount - 1);
        musical.push_back(tempo);
    }
    if (!report.timeSignature.empty()) musical.push_back(report.timeSignature);
    if (report.panDepthDB) musical.push_back(fmt::format("Pan law {:.1f} dB", *report.panDepthDB));
    // The line is left out when no tempo, time signature or pan law is known; front() on an empty
    // list would be undefined. Joining from the second part puts the separator between parts
    // alone.
    if (!musical.empty()) {
        std::string line = musical.front();
        for (size_t i = 1; i < musical.size(); ++i) line += " · " + musical[i];
        lines.push_back(line);
    }

    std::string counts = trackClipFadeCounts(report.trackCount, report.clipCount, report.fadeCount);
    if (report.audioFileCount >= 1) counts += filesPlayedText(report.audioFileCount);
    if (report.markerCount >= 1) counts += ", " + counted(report.markerCount, "marker");
    lines.push_back(counts);
    if (report.videoTrackCount > 0 || report.videoClipCount > 0)
        lines.push_back(videoLine(report.videoTrackCount, report.videoClipCount, report.videoFileCount));
    return lines;
}

std::string ptxReadySummary(const ptx::read::PTXStats& stats, const std::optional<PTXPreflightResult>& preflight) {
    // Unlike the caption line, this one states the files played even when there are 0.
    std::string text = fmt::format("{}, {}\n{}{}", counted(stats.trackCount, "track"), counted(stats.clipCount, "clip"),
                                   counted(stats.fadeCount, "fade"), filesPlayedText(stats.audioFileCount));
    text += missingLine(preflight);
    if (preflight && !preflight->anomalies.empty()) {
        const size_t count = preflight->anomalies.size();
        text += fmt::format("\n⚠ {} mapping issue{}", count, pluralS(count));
    }
    return text;
}

std::string rppReadySummary(const RPPPreflightReport& report, const std::optional<PTXPreflightResult>& preflight) {
    return fmt::format("{}, {}\nSR: {} Hz", counted(report.trackCount, "track"), counted(report.clipCount, "clip"),
                       report.sessionSampleRate) +
           missingLine(preflight);
}

// Conversions, wide tracks and errors do not count as warnings here; a caller that cares about
// them looks at those members itself.
bool PreflightPanelContent::hasWarnings() const {
    return !warningCategories.empty() || !mixedFormatEntries.empty() || !folderEntries.empty() ||
           !warningGroups.empty();
}

// Collects in three steps: file categories, the preflight's session warnings, then the report's
// entries. The last two fill the same groups, so a category that both use becomes one group, with
// the preflight's entries first.
PreflightPanelContent preflightPanelContent(const std::optional<PTXPreflightResult>& preflight,
                                            const std::optional<RPPPreflightReport>& report) {
    PreflightPanelContent content;
    if (preflight) {
        for (const PreflightFileCategoryID category : preflight->fileReport.categories()) {
            // The reference picks the list to extend: a missing channel mask is a warning, and
            // every other category counts as a conversion.
            auto& list = category == PreflightFileCategoryID::noChannelMask ? content.warningCategories
                                                                            : content.conversionCategories;
            list.push_back(category);
        }
    }
    std::map<std::string, PreflightPanelContent::Entries> groups;  // Sorted by plain comparison of the texts.
    if (preflight) {
        for (const auto& entry : preflight->sessionWarnings) groups[entry.category].push_back(entry);
    }
    // The groups are copied out before this early return too, otherwise the preflight's warnings
    // would be lost whenever there is no report.
    if (!report) {
        content.warningGroups.assign(groups.begin(), groups.end());
        return content;
    }
    for (const auto& entry : report->entries) {
        using Severity = RPPPreflightReport::Entry::Severity;
        // Both counts stand outside the chain below, so one entry can raise both and still be
        // listed. The chain goes by category first: a mixed-format or folder entry lands in its
        // own list whatever its severity, and is not repeated in the groups. An error of another
        // category is counted but not listed.
        if (entry.category == reportCategories::wideTrack) ++content.wideTrackCount;
        if (entry.severity == Severity::error) ++content.errorCount;
        if (entry.category == reportCategories::mixedFormatTrack ||
            entry.category == reportCategories::mixedFormatFolder) {
            content.mixedFormatEntries.push_back(entry);
        } else if (entry.category == reportCategories::folderWithClips) {
            content.folderEntries.push_back(entry);
        } else if (entry.severity == Severity::warning) {
            groups[entry.category].push_back(entry);
        }
    }
    content.warningGroups.assign(groups.begin(), groups.end());
    return content;
}

std::string fileCountText(const PTXPreflightResult& preflight, std::string_view of) {
    std::vector<std::string> parts;
    for (const auto& [kind, noun] :
         {std::pair{PTXMissingFileKind::audio, "audio"}, {PTXMissingFileKind::video, "video"}}) {
        const size_t total = preflight.fileCount(kind);
        // A kind without files is skipped, so a session with no video does not read "0 video files
        // linked". If both are skipped the result is empty, without the prefix.
        if (total == 0) continue;
        const size_t missing = preflight.missingCount(kind);
        // With 88 audio files, 3 of them missing gives "3 missing of 88 audio files", and none
        // missing gives "88 audio files linked".
        parts.push_back(missing == 0 ? filesText(total, noun) + " linked"
                                     : fmt::format("{} missing of {}", missing, filesText(total, noun)));
    }
    if (parts.empty()) return "";
    // The prefix is used as it stands, so it has to bring its own separator, as "Pool: " does.
    return std::string(of) + fmt::format("{}", fmt::join(parts, ", "));
}

std::string wideTrackText(size_t count) {
    return fmt::format("✗ {} track{} with >10 channels — converter currently supports max 7.1.2", count,
                       pluralS(count));
}

std::string withPlainNames(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    size_t from = 0;
    while (from < text.size()) {
        const size_t open = text.find('`', from);
        // Without an opening backtick the second search must not run: npos + 1 wraps to 0 and
        // would search from the start of the text.
        const size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
        // A pair has to close on its own line; a line break between the two backticks makes them
        // no pair.
        const bool paired =
            close != std::string_view::npos && text.substr(open, close - open).find('\n') == std::string_view::npos;
        if (!paired) {
            shown += text.substr(from);
            break;
        }
        shown += text.substr(from, open - from);
        // Takes what lies between the backticks. In "on `A`" they stand at 3 and 5: "on " is
        // copied first, then 1 character from 4, and the scan goes on at 6, the end.
        shown += text.substr(open + 1, close - open - 1);
        // Moving past the closing backtick keeps it from opening the next pair.
        from = close + 1;
    }
    return shown;
}

}  // namespace quorvel::ui
