/*
 * Turns the window's state into the text fields of a bug report. fillBugReportContext starts from
 * an empty context and hands it to the helpers in turn, each adding only what its source holds, so
 * a window with nothing loaded still gives a valid report. shareBugReportContext puts the result
 * in the one shared context; finishRun calls it last, once the status and error of the run are
 * set.
 */
#include "ui/window_model/window_model.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "ui/bug_report.hpp"
#include "ui/preflight_texts.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

// The bug report.

namespace {

/// The session's counts, and the version of Pro Tools that saved it.
void describeSession(BugReportContext& context, const std::optional<ptx::read::PTXStats>& ptxStats,
                     const std::optional<RPPPreflightReport>& rppReport) {
    // The session's own statistics win when both sources are present; with neither, the summary is
    // left untouched.
    if (ptxStats) {
        std::vector<std::string> parts{counted(ptxStats->trackCount, "track"), counted(ptxStats->clipCount, "clip"),
                                       counted(ptxStats->fadeCount, "fade")};
        // A count of zero files is left out, while zero tracks, clips or fades are still listed.
        if (ptxStats->audioFileCount > 0) parts.push_back(counted(ptxStats->audioFileCount, "file"));
        parts.push_back(fmt::format("{} Hz", ptxStats->sampleRate));
        if (ptxStats->bitDepth) parts.push_back(fmt::format("{}-bit", *ptxStats->bitDepth));
        if (ptxStats->frameRate) parts.push_back(*ptxStats->frameRate);
        context.sessionSummary = fmt::format("{}", fmt::join(parts, ", "));
        // The version and platform are told only after a product: "P", "12" and "Mac" give "P 12
        // (Mac)", but without a product all three are dropped.
        if (ptxStats->ptProduct) {
            std::string version = *ptxStats->ptProduct;
            if (ptxStats->ptVersion) version += " " + *ptxStats->ptVersion;
            if (ptxStats->ptPlatform) version += " (" + *ptxStats->ptPlatform + ")";
            context.ptVersion = version;
        }
    } else if (rppReport) {
        context.sessionSummary = fmt::format("{}, {}, {} Hz", counted(rppReport->trackCount, "track"),
                                             counted(rppReport->clipCount, "clip"), rppReport->sessionSampleRate);
    }
}

/// "a.wav — 2ch, 48000Hz, ...": one file of the media work.
std::string fileEntryLine(const PreflightFileEntry& entry) {
    std::vector<std::string> parts;
    // A channel count or sample rate below 1 is treated as unknown and left out of the line.
    if (entry.channelCount >= 1) parts.push_back(fmt::format("{}ch", entry.channelCount));
    if (entry.sampleRate >= 1) parts.push_back(fmt::format("{}Hz", entry.sampleRate));
    if (!entry.fromText.empty()) parts.push_back(entry.fromText);
    if (!entry.toText.empty()) parts.push_back(entry.toText);
    // With no parts the name stands alone, so that no dash is left hanging after it.
    return parts.empty() ? entry.name : entry.name + " — " + fmt::format("{}", fmt::join(parts, ", "));
}

/// The files found and missing, the mapping issues and the media work, a section to each category.
void describePreflight(BugReportContext& context, const PTXPreflightResult& preflight) {
    const size_t linked = preflight.resolved.size();
    const size_t missing = preflight.missing.size();
    // With 5 files linked and 2 missing this reads "5 linked, 2 missing of 7"; a session that
    // refers to no files gets no summary.
    if (linked + missing > 0)
        context.fileLinkSummary = fmt::format("{} linked, {} missing of {}", linked, missing, linked + missing);
    for (const auto& anomaly : preflight.anomalies) context.anomalies.push_back(anomaly.message);
    for (const auto& file : preflight.missing)
        context.missingFiles.push_back(file.name + " (" + file.fileExtension + ")");
    const PreflightFileReport& report = preflight.fileReport;
    for (const PreflightFileCategoryID category : report.categories()) {
        const auto entries = report.entriesIn(category);
        BugReportContext::Section section;
        // Only the missing channel mask counts as a compatibility warning; every other category is
        // titled as a conversion.
        section.sectionTitle =
            category == PreflightFileCategoryID::noChannelMask ? "Compatibility warnings" : "Automatic conversions";
        section.header =
            fmt::format("{}: {} file{}", describe(category).title, entries.size(), entries.size() == 1 ? "" : "s");
        for (const PreflightFileEntry& entry : entries) section.items.push_back(fileEntryLine(entry));
        context.preflightSections.push_back(std::move(section));
    }
}

/// The tracks that a REAPER project's conversion splits, and the folders that carry clips.
void describeReport(BugReportContext& context, const RPPPreflightReport& report) {
    // The first argument is empty, so the entries come from the project's report alone.
    const auto content = preflightPanelContent(std::nullopt, report);
    const auto section = [&](const PreflightPanelContent::Entries& entries, std::string_view header,
                             std::string_view noun) {
        if (entries.empty()) return;
        // Two entries under the first header give "Mixed-format track split: 2 tracks".
        BugReportContext::Section added{
            "Compatibility warnings",
            fmt::format("{}{} {}{}", header, entries.size(), noun, entries.size() == 1 ? "" : "s"),
            {}};
        for (const auto& entry : entries)
            added.items.push_back(entry.track.value_or("(unnamed)") + " — " + entry.message);
        context.preflightSections.push_back(std::move(added));
    };
    section(content.mixedFormatEntries, "Mixed-format track split: ", "track");
    section(content.folderEntries, "Folder track with clips: ", "folder");
}

}  // namespace

// The order matters for the sections: those of the preflight come before those of the project's
// report, as both append to the same list.
BugReportContext WindowModel::fillBugReportContext() const {
    BugReportContext context;
    context.inputPath = inputPath;
    // The path that a run started now would write to, which need not be the last file written.
    context.outputPath = output().outputPath();
    if (inputPath) context.direction = isRPPInput() ? "RPP→PTX" : "PTX→RPP";
    describeSession(context, ptxStats, rppReport);
    if (preflightResult) describePreflight(context, *preflightResult);
    if (rppReport) describeReport(context, *rppReport);

    if (!statusMessage.empty()) context.lastStatus = statusMessage;
    context.lastError = lastErrorText;
    // The first entry is fixed text; the others follow the current settings, which may have
    // changed since the last run.
    std::vector<std::string> options{"vol=direct", output().isStandalone() ? "mode=standalone" : "mode=link"};
    // Listed whenever the setting is on, even with mode=link, where a run does not apply it.
    if (settings.flag("copyVideoStandalone")) options.emplace_back("copyVideo");
    if (keepMutedClips) options.emplace_back("muted");
    // The raw number is given; startPTXToRPP takes 1 as send and receive, and any other value as
    // direct.
    options.push_back(fmt::format("routing={}", settings.integer("routingMode")));
    context.optionsSummary = fmt::format("{}", fmt::join(options, ", "));
    return context;
}

// The shared context is replaced whole, so nothing of an earlier session stays in it.
void WindowModel::shareBugReportContext() { BugReportContext::shared() = fillBugReportContext(); }

}  // namespace quorvel::ui
