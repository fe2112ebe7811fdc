#include "ui/window_model.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "media/audio_info.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "rpp/map/session.hpp"
#include "support/paths.hpp"
#include "ui/bug_report.hpp"
#include "ui/progress_texts.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

/// Lets work that outlives the window find out that it is gone.
struct WindowModel::Liveness {
    WindowModel* model;
};

WindowModel::WindowModel(Settings& store, Desktop desktop)
    : settings(store), desktop(std::move(desktop)), liveness_(std::make_shared<Liveness>(Liveness{this})) {}

WindowModel::~WindowModel() { liveness_->model = nullptr; }

void WindowModel::notify() const {
    if (changed) changed();
}

WindowModel::Post WindowModel::poster() const {
    return [liveness = liveness_](std::function<void(WindowModel&)> work) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [liveness, work = std::move(work)] {
                if (liveness->model == nullptr) return;
                work(*liveness->model);
                liveness->model->notify();
            },
            Qt::QueuedConnection);
    };
}

void WindowModel::runInBackground(std::function<void()> work) const {
    QThreadPool::globalInstance()->start(std::move(work));
}

void WindowModel::setSetting(std::string_view key, const Settings::Value& value) {
    try {
        settings.set(key, value);
    } catch (const Error& error) {
        errorAlert = "The setting could not be stored: " + error.errorDescription();
    }
    notify();
}

// The status card.

void WindowModel::setAnalysisStatus(std::string title, std::optional<std::string> detail, bool busy) {
    analysisTitle = std::move(title);
    analysisDetail = std::move(detail);
    analysisBusy = busy;
    showAnalysisStatus = true;
    ++cardCounter_;
}

void WindowModel::setAnalysisStatusThenHide(std::string title, std::optional<std::string> detail) {
    setAnalysisStatus(std::move(title), std::move(detail), false);
    // Hides only the card it showed, not one that a later task has put up meanwhile.
    QTimer::singleShot(1500, QCoreApplication::instance(), [liveness = liveness_, card = cardCounter_] {
        if (liveness->model == nullptr || liveness->model->cardCounter_ != card) return;
        liveness->model->hideAnalysisStatus();
        liveness->model->notify();
    });
}

void WindowModel::hideAnalysisStatus() { showAnalysisStatus = false; }

// Loading and analysis.

void WindowModel::loadInputFile(const std::string& path) {
    inputPath = path;
    ptxStats.reset();
    cachedSession.reset();
    cachedLeftBehind.clear();
    rppProject.reset();
    rppReport.reset();
    preflightResult.reset();
    ++preflightVersion;
    pathOverrides.clear();
    lastErrorText.reset();
    lastOutputPath.reset();
    for (const char* stem : {"linkSessionName", "bundleNameOverride"}) {
        for (const bool rpp : {false, true}) {
            if (!settings.text(WindowSettings::perDirection(stem, rpp)).empty())
                setSetting(WindowSettings::perDirection(stem, rpp), std::string());
        }
    }
    // A newer load makes every result of the older one stale, which is how it is cancelled.
    const uint64_t load = ++loadCounter_;
    isAnalyzing = false;
    // Media may have changed on disk since the last file was read.
    clearAudioInfoCache();

    const std::string extension = lowercaseExtension(path);
    if (extension == "rpp") {
        isAnalyzing = true;
        setAnalysisStatus("Reading RPP...", std::nullopt, true);
        startRPPAnalysis(load);
    } else if (extension == "ptx") {
        isAnalyzing = true;
        setAnalysisStatus("Analyzing...", std::nullopt, true);
        startPTXAnalysis(load);
    }
    notify();
}

void WindowModel::startRPPAnalysis(uint64_t load) {
    const std::string input = *inputPath;
    const TrackDataOptions trackData = settings.reaperToPTTrackData();
    runInBackground([post = poster(), input, trackData, load] {
        struct Analysis {
            std::shared_ptr<const rpp::RPPProject> project;
            RPPPreflightReport report;
            PTXPreflightResult preflight;
        };
        try {
            auto analysis = std::make_shared<Analysis>();
            analysis->project = std::make_shared<const rpp::RPPProject>(readProject(input));
            (void)rpp::map::makeSession(*analysis->project, folderOf(input), trackData, analysis->report);
            analysis->preflight = runRPPPreflight(*analysis->project, folderOf(input));
            analysis->preflight.fileReport = PreflightFileScanner::scan(analysis->preflight.resolvedPaths(), true,
                                                                        analysis->report.sessionSampleRate);
            post([analysis, load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.rppProject = analysis->project;
                model.rppReport = analysis->report;
                model.preflightResult = analysis->preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.setAnalysisStatusThenHide("Ready", rppReadySummary(analysis->report, model.preflightResult));
                model.isAnalyzing = false;
                model.fillBugReportContext();
            });
        } catch (const std::exception& error) {
            post(
                [message = std::string(error.what()), load](WindowModel& model) { model.failAnalysis(load, message); });
        }
    });
}

namespace {

/// The source names that the mapping check looks at: those of audio clips; MIDI clips have no file.
std::vector<std::string> clipSources(const ZelSession& session) {
    std::vector<std::string> sources;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            if (clip.midiNotes || !clip.sourceFile) continue;
            sources.push_back(*clip.sourceFile);
        }
    }
    return sources;
}

/// Adds to the text of the alert at the end of a run what the writer of the file (a "session" or a "project") warned
/// of, so that a file written without the user's data never passes for a clean conversion.
void addWarningParagraph(std::string& text, std::string_view file, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    if (!text.empty()) text += "\n\n";
    text += fmt::format("The {} was written with these warnings:\n\n{}", file, fmt::join(warnings, "\n"));
}

}  // namespace

void WindowModel::failAnalysis(uint64_t load, const std::string& message) {
    if (!isCurrent(load)) return;
    lastErrorText = message;
    hideAnalysisStatus();
    isAnalyzing = false;
    fillBugReportContext();
}

void WindowModel::startPTXAnalysis(uint64_t load) {
    const std::string input = *inputPath;
    runInBackground([post = poster(), input, load] {
        try {
            const ProgressCallback progress = [post, load](const std::string& text) {
                post([text, load](WindowModel& model) {
                    if (model.isCurrent(load)) model.analysisDetail = text;
                });
            };
            ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(input, {}, progress);
            auto session = std::make_shared<const ZelSession>(std::move(imported.session));
            post([load](WindowModel& model) {
                if (model.isCurrent(load)) model.analysisDetail = "Indexing audio files...";
            });
            const auto stats = ptx::read::computePTXStats(*session);
            post([session, stats, leftBehind = std::move(imported.leftBehind), load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.ptxStats = stats;
                model.cachedSession = session;
                model.cachedLeftBehind = leftBehind;
                model.analysisDetail = "Matching audio to Pro Tools pool...";
            });

            PTXPreflightResult preflight;
            try {
                preflight = runPTXPreflight(ptx::read::PTXParser::open(input), audioFilesFolder(input),
                                            videoFilesFolder(input));
            } catch (const Error&) {
                // A file that cannot be read a second time only has nothing to match.
            }
            preflight.anomalies =
                PTXMappingAnomaly::detect(clipSources(*session), preflight.resolved.size() + preflight.missing.size());
            preflight.fileReport = PreflightFileScanner::scan(preflight.resolvedPaths(), false, 0);
            post([preflight = std::move(preflight), load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.preflightResult = preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.setAnalysisStatusThenHide("Ready", ptxReadySummary(*model.ptxStats, model.preflightResult));
                model.isAnalyzing = false;
                model.fillBugReportContext();
            });
        } catch (const std::exception& error) {
            post(
                [message = std::string(error.what()), load](WindowModel& model) { model.failAnalysis(load, message); });
        }
    });
}

// The Convert button.

std::string WindowModel::convertButtonTitle() const {
    if (isConverting) return "Converting...";
    if (lastOutputPath) return "Show in Folder";  // It opens the folder in the desktop's file manager.
    return isRPPInput() ? "Convert to PTX" : "Convert to RPP";
}

bool WindowModel::convertButtonEnabled() const {
    if (isConverting || isAnalyzing) return false;
    if (lastOutputPath) return true;
    return inputPath && output().outputPath();
}

std::string WindowModel::convertButtonHelp() const {
    if (!preflightResult || preflightResult->missing.empty()) return "";
    if (isRPPInput()) {
        return "Some RPP-referenced media files are missing on disk. Convert anyway — they'll be offline in Pro Tools. "
               "Or click Relink… to locate them first.";
    }
    return "Some PTX-referenced audio files are missing on disk. Convert anyway — they'll be offline in Reaper. Or "
           "click Relink… to locate them first.";
}

std::optional<size_t> WindowModel::offlineCount() const {
    if (lastOutputPath || !preflightResult || preflightResult->missing.empty()) return std::nullopt;
    return preflightResult->missing.size();
}

void WindowModel::convertButtonAction() {
    if (lastOutputPath && !isConverting) {
        if (desktop.openFolder) desktop.openFolder(parentPath(*lastOutputPath));
        return;
    }
    requestConversion();
}

void WindowModel::requestConversion() {
    const auto output = this->output().outputPath();
    if (!output || !inputPath) return;
    try {
        refuseToReplaceInput(*inputPath, *output);
    } catch (const Error& error) {
        errorAlert = error.errorDescription();
        return notify();
    }
    if (fileExists(*output)) {
        showOverwriteAlert = true;
        return notify();
    }
    startConversion();
}

void WindowModel::startConversion() {
    if (!inputPath) return;
    const auto output = this->output().outputPath();
    if (!output) return;
    try {
        refuseToReplaceInput(*inputPath, *output);
    } catch (const Error& error) {
        errorAlert = error.errorDescription();
        return notify();
    }
    try {
        checkFolderName(this->output().audioFolderName(), "audio");
        checkFolderName(this->output().videoFolderName(), "video");
    } catch (const Error& error) {
        errorAlert = error.errorDescription();
        return notify();
    }
    const std::string folder = parentPath(*output);
    if (!folder.empty() && fileExists(folder) && access(folder.c_str(), W_OK) != 0) {
        errorAlert =
            "Output folder is not writable:\n\n" + folder + "\n\nPick a different folder in the Output section.";
        return notify();
    }
    if (this->output().isStandalone()) {
        try {
            createDirectories(folder);
        } catch (const Error&) {
            // The write reports it.
        }
    }
    if (isRPPInput()) {
        startRPPToPTX(*output);
    } else {
        startPTXToRPP(*output);
    }
    notify();
}

std::map<std::string, std::string> WindowModel::runOverrides() const {
    std::map<std::string, std::string> overrides;
    if (preflightResult) overrides = preflightResult->foundElsewhere;
    for (const auto& [name, path] : pathOverrides) overrides[name] = path;
    return overrides;
}

void WindowModel::startPTXToRPP(const std::string& output) {
    isConverting = true;
    progressFraction.reset();
    statusMessage = !cachedSession && this->output().isPTXInput() ? "Parsing PTX..." : "Converting...";

    RPPJob job;
    job.input = *inputPath;
    job.output = output;
    job.options.copyAllAudio = this->output().isStandalone();
    job.options.copyVideo = this->output().isStandalone() && settings.flag("copyVideoStandalone");
    job.options.keepMutedClips = keepMutedClips;
    job.options.routingMode =
        settings.integer("routingMode") == 1 ? rpp::write::RoutingMode::sendReceive : rpp::write::RoutingMode::direct;
    job.options.trackData = settings.ptToReaperTrackData();
    job.options.audioFolderName = settings.text(reaperAudioFolderSetting.key);
    job.options.videoFolderName = settings.text(reaperVideoFolderSetting.key);
    job.audioDir = audioFilesFolder(job.input);
    job.outputDir = parentPath(output);
    job.relinkMap = runOverrides();

    const uint64_t load = loadCounter_;
    runInBackground([post = poster(), job = std::move(job), session = cachedSession, leftBehind = cachedLeftBehind,
                     load]() mutable {
        const auto status = [post](std::string text) {
            post([text = std::move(text)](WindowModel& model) { model.statusMessage = text; });
        };
        try {
            if (!session) {
                job.readingProgress = status;
                ptx::read::ImportedSession imported =
                    ptx::read::importPTXSessionTelling(job.input, job.audioDir, job.readingProgress);
                session = std::make_shared<const ZelSession>(std::move(imported.session));
                leftBehind = std::move(imported.leftBehind);
            }
            status("Generating RPP...");
            job.mediaProgress = [post](const std::string& text) {
                post([text](WindowModel& model) {
                    model.statusMessage = text;
                    if (const auto fraction = ui::progressFraction(text)) model.progressFraction = fraction;
                });
            };
            job.willWrite = [status] { status("Writing file..."); };
            RPPResult result = writeRPP(*session, job);
            result.warnings.insert(result.warnings.begin(), leftBehind.begin(), leftBehind.end());
            std::string failure;
            if (!result.copyFailures.empty()) {
                failure = "The project was written, but some media could not be copied:\n\n" +
                          fmt::format("{}", fmt::join(result.copyFailures, "\n"));
            }
            addWarningParagraph(failure, "project", result.warnings);
            post([summary = hubSessionSummary(*session), output = job.output, failure, load](WindowModel& model) {
                model.progressFraction.reset();
                model.finishRun(load, output, summary, failure, true);
            });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), output = job.output, load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, message, true);
            });
        }
    });
}

namespace {

/// What the writer of the session warned of, among the entries of its report.
std::vector<std::string> writerWarnings(const RPPPreflightReport& report) {
    std::vector<std::string> lines;
    for (const auto& entry : report.entries) {
        if (entry.category == reportCategories::sessionWriter) lines.push_back(entry.message);
    }
    return lines;
}

/// The lines of a media stage's report that tell of files it could not prepare: its errors, and the audio and video
/// files that it linked where it was to copy them.
std::vector<std::string> mediaFailures(const RPPPreflightReport& report, size_t from) {
    std::vector<std::string> lines;
    for (size_t i = from; i < report.entries.size(); ++i) {
        const auto& entry = report.entries[i];
        const bool failedCopy =
            entry.severity == RPPPreflightReport::Entry::Severity::warning &&
            (entry.category == reportCategories::audioCopy || entry.category == reportCategories::videoCopy);
        if (entry.severity == RPPPreflightReport::Entry::Severity::error || failedCopy) lines.push_back(entry.message);
    }
    return lines;
}

constexpr std::string_view standaloneConflictText =
    "Make session standalone is on, but the chosen output folder is the same as your Reaper session's Audio Files "
    "folder. The conversion would not actually copy your media — please pick a different output location for the "
    ".ptx, or turn Make session standalone off to leave originals in place.\n\n";

}  // namespace

void WindowModel::startRPPToPTX(const std::string& output) {
    isConverting = true;
    progressFraction.reset();  // This run counts nothing; a bar left by an earlier run would mislead.
    statusMessage = "Building PTX session...";

    PTXJob job;
    job.input = *inputPath;
    job.output = output;
    job.standalone = this->output().isStandalone();
    job.copyVideo = job.standalone && settings.flag("copyVideoStandalone");
    job.audioFolderName = settings.text(ptAudioFolderSetting.key);
    job.videoFolderName = settings.text(ptVideoFolderSetting.key);
    job.trackData = settings.reaperToPTTrackData();
    job.relinkMap = runOverrides();

    const uint64_t load = loadCounter_;
    runInBackground([post = poster(), job = std::move(job), project = rppProject, load]() mutable {
        const auto status = [post](std::string text) {
            post([text = std::move(text)](WindowModel& model) { model.statusMessage = text; });
        };
        try {
            if (!project) project = std::make_shared<const rpp::RPPProject>(readProject(job.input));
            status("Mapping spec...");
            RPPPreflightReport report;
            PTXSessionSpec spec = mapProject(*project, job, report);
            size_t mediaStageStart = 0;
            std::string summary;
            const PTXProgress progress{.willPrepareMedia =
                                           [&] {
                                               mediaStageStart = report.entries.size();
                                               status("Materialising audio...");
                                           },
                                       .willBuild =
                                           [&](const PTXSessionSpec& built) {
                                               summary = fmt::format("{} tracks, {} files, {} Hz", built.tracks.size(),
                                                                     built.poolFiles.size(), built.sampleRate);
                                               status("Generating PTX binary...");
                                           },
                                       .willWrite = [&](size_t) { status("Writing PTX file..."); }};
            writePTXFromSpec(std::move(spec), job, report, progress);
            const auto failures = mediaFailures(report, mediaStageStart);
            std::string failure;
            if (!failures.empty()) {
                failure = "The session was written, but some media could not be prepared:\n\n" +
                          fmt::format("{}", fmt::join(failures, "\n"));
            }
            addWarningParagraph(failure, "session", writerWarnings(report));
            post([summary, output = job.output, failure, load](WindowModel& model) {
                model.finishRun(load, output, summary, failure, false);
            });
        } catch (const StandaloneConflictError& conflict) {
            post([message = std::string(standaloneConflictText) + conflict.conflictingFiles(), output = job.output,
                  load](WindowModel& model) { model.finishRun(load, output, std::nullopt, message, false); });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), output = job.output, load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, message, false);
            });
        }
    });
}

void WindowModel::finishRun(uint64_t load, const std::string& output, std::optional<std::string> summary,
                            const std::string& failure, bool recordsError) {
    if (summary) {
        statusMessage = "Done! " + *summary;
        // A run of a file that is no longer loaded still wrote its output, but the button belongs to the new file.
        if (isCurrent(load)) lastOutputPath = output;
        setAnalysisStatusThenHide("Done!", *summary);
    } else {
        statusMessage = "";
        if (recordsError && isCurrent(load)) lastErrorText = failure;
    }
    if (!failure.empty()) errorAlert = failure;
    isConverting = false;
    fillBugReportContext();
}

// Relinking.

void WindowModel::applyRelinkResult(const std::map<int64_t, std::string>& links,
                                    const PTXPreflightResult& sheetPreflight) {
    std::map<int64_t, std::string> names;
    for (const PTXMissingFile& file : sheetPreflight.missing) names.emplace(file.index, file.name);
    PTXPreflightResult updated = sheetPreflight;
    for (const auto& [index, path] : links) {
        if (const auto found = names.find(index); found != names.end()) pathOverrides[found->second] = path;
        updated.resolved[index] = path;
    }
    std::erase_if(updated.missing, [&](const PTXMissingFile& file) { return links.contains(file.index); });
    preflightResult = std::move(updated);
    ++preflightVersion;
    notify();
}

void WindowModel::dismissErrorAlert() {
    errorAlert.reset();
    notify();
}

void WindowModel::dismissOverwriteAlert() {
    showOverwriteAlert = false;
    notify();
}

// The bug report.

void WindowModel::fillBugReportContext() const {
    BugReportContext& context = BugReportContext::shared();
    context = BugReportContext{};
    context.inputPath = inputPath;
    context.outputPath = output().outputPath();
    if (inputPath) context.direction = isRPPInput() ? "RPP→PTX" : "PTX→RPP";

    if (ptxStats) {
        std::vector<std::string> parts{fmt::format("{} tracks", ptxStats->trackCount),
                                       fmt::format("{} clips", ptxStats->clipCount),
                                       fmt::format("{} fades", ptxStats->fadeCount)};
        if (ptxStats->audioFileCount > 0) parts.push_back(fmt::format("{} files", ptxStats->audioFileCount));
        parts.push_back(fmt::format("{} Hz", ptxStats->sampleRate));
        if (ptxStats->bitDepth) parts.push_back(fmt::format("{}-bit", *ptxStats->bitDepth));
        if (ptxStats->frameRate) parts.push_back(*ptxStats->frameRate);
        context.sessionSummary = fmt::format("{}", fmt::join(parts, ", "));
        if (ptxStats->ptProduct) {
            std::string version = *ptxStats->ptProduct;
            if (ptxStats->ptVersion) version += " " + *ptxStats->ptVersion;
            if (ptxStats->ptPlatform) version += " (" + *ptxStats->ptPlatform + ")";
            context.ptVersion = version;
        }
    } else if (rppReport) {
        context.sessionSummary = fmt::format("{} tracks, {} clips, {} Hz", rppReport->trackCount, rppReport->clipCount,
                                             rppReport->sessionSampleRate);
    }

    if (preflightResult) {
        const size_t linked = preflightResult->resolved.size();
        const size_t missing = preflightResult->missing.size();
        if (linked + missing > 0)
            context.fileLinkSummary = fmt::format("{} linked, {} missing of {}", linked, missing, linked + missing);
        for (const auto& anomaly : preflightResult->anomalies) context.anomalies.push_back(anomaly.message);
        for (const auto& file : preflightResult->missing)
            context.missingFiles.push_back(file.name + " (" + file.fileExtension + ")");
        const PreflightFileReport& report = preflightResult->fileReport;
        for (const PreflightFileCategoryID category : report.categories()) {
            const auto entries = report.entriesIn(category);
            BugReportContext::Section section;
            section.sectionTitle =
                category == PreflightFileCategoryID::noChannelMask ? "Compatibility warnings" : "Automatic conversions";
            section.header =
                fmt::format("{}: {} file{}", describe(category).title, entries.size(), entries.size() == 1 ? "" : "s");
            for (const PreflightFileEntry& entry : entries) {
                std::vector<std::string> parts;
                if (entry.channelCount >= 1) parts.push_back(fmt::format("{}ch", entry.channelCount));
                if (entry.sampleRate >= 1) parts.push_back(fmt::format("{}Hz", entry.sampleRate));
                if (!entry.fromText.empty()) parts.push_back(entry.fromText);
                if (!entry.toText.empty()) parts.push_back(entry.toText);
                section.items.push_back(parts.empty() ? entry.name
                                                      : entry.name + " — " + fmt::format("{}", fmt::join(parts, ", ")));
            }
            context.preflightSections.push_back(std::move(section));
        }
    }
    if (rppReport) {
        const auto content = preflightPanelContent(std::nullopt, rppReport);
        const auto section = [&](const PreflightPanelContent::Entries& entries, std::string_view header,
                                 std::string_view noun) {
            if (entries.empty()) return;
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

    if (!statusMessage.empty()) context.lastStatus = statusMessage;
    context.lastError = lastErrorText;
    std::vector<std::string> options{"vol=direct", output().isStandalone() ? "mode=standalone" : "mode=link"};
    if (settings.flag("copyVideoStandalone")) options.emplace_back("copyVideo");
    if (keepMutedClips) options.emplace_back("muted");
    options.push_back(fmt::format("routing={}", settings.integer("routingMode")));
    context.optionsSummary = fmt::format("{}", fmt::join(options, ", "));
}

}  // namespace quorvel::ui
