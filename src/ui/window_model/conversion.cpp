#include "ui/window_model/window_model.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "rpp/map/mapping.hpp"
#include "rpp/write/composer.hpp"
#include "support/paths.hpp"
#include "ui/preflight_texts.hpp"
#include "ui/progress_texts.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

// The Convert button.

std::string WindowModel::convertButtonTitle() const {
    if (isConverting) return "Converting...";
    if (lastOutputPath) return "Show in Folder";  // It opens the folder in the desktop's file manager.
    return isRPPInput() ? "Convert to PTX" : "Convert to RPP";
}

bool WindowModel::convertButtonEnabled() const {
    if (isConverting || isAnalyzing) return false;
    if (lastOutputPath) return true;
    return inputPath && output().outputPath() && !convertBlockedReason();
}

std::optional<std::string> WindowModel::convertBlockedReason() const {
    if (!inputPath || isAnalyzing || isConverting || lastOutputPath) return std::nullopt;
    if (const auto problem = output().outputNameProblem()) return *problem;
    if (cachedSession || rppProject) return std::nullopt;
    const std::string kind = isRPPInput() ? "project" : "session";
    std::string reason = "The " + kind + " did not load, so there is nothing to convert";
    if (lastErrorText) reason += ": " + *lastErrorText;
    return reason;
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
    if (lastOutputPath || !preflightResult) return std::nullopt;
    // Every file of a project's preflight is one that its items play; a session's pool may hold more.
    const size_t count = isRPPInput() ? preflightResult->missing.size()
                                      : std::ranges::count(preflightResult->sessionWarnings, offlineFilesCategory,
                                                           &RPPPreflightReport::Entry::category);
    if (count == 0) return std::nullopt;
    return count;
}

void WindowModel::convertButtonAction() {
    if (lastOutputPath && !isConverting) {
        const std::string folder = parentPath(*lastOutputPath);
        if (!desktop.openFolder || !desktop.openFolder(folder)) {
            notice =
                Notice{.title = "Cannot show the folder",
                       .message = "No file manager could be started to show the folder. The file was written to:\n\n" +
                                  *lastOutputPath};
            notify();
        }
        return;
    }
    requestConversion();
}

void WindowModel::requestConversion() {
    const auto output = this->output().outputPath();
    if (!output || !inputPath || convertBlockedReason()) return;
    // What the run would refuse to replace is refused before the user is asked whether to replace it.
    try {
        refuseToReplaceInput(*inputPath, *output);
        refuseOutputOfAnotherKind(*output, isRPPInput() ? "ptx" : "rpp");
    } catch (const Error& error) {
        showError(error.errorDescription());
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
        showError(error.errorDescription());
        return notify();
    }
    try {
        checkFolderName(this->output().audioFolderName(), "audio");
        checkFolderName(this->output().videoFolderName(), "video");
    } catch (const Error& error) {
        showError(error.errorDescription());
        return notify();
    }
    const std::string folder = parentPath(*output);
    if (!folder.empty() && fileExists(folder) && access(folder.c_str(), W_OK) != 0) {
        showError("Output folder is not writable:\n\n" + folder + "\n\nPick a different folder in the Output section.");
        return notify();
    }
    // The run makes the bundle folder itself, so that one that is stopped or fails takes it away again.
    // Only a run leaves an error here: a session that did not load cannot be converted.
    lastErrorText.reset();
    if (isRPPInput()) {
        startRPPToPTX(*output);
    } else {
        startPTXToRPP(*output);
    }
    notify();
}

std::optional<ReadFile> ReadFile::at(const std::string& path) {
    // The identity first: a file put in its place between the two looks is then told by its stamp.
    const auto identity = fileIdentity(path);
    const auto stamp = fileStamp(path);
    if (!identity || !stamp) return std::nullopt;
    return ReadFile{.identity = *identity, .stamp = *stamp};
}

bool WindowModel::inputIsAsRead() const { return inputPath && readInput && ReadFile::at(*inputPath) == readInput; }

std::map<std::string, std::string> WindowModel::runOverrides() const {
    std::map<std::string, std::string> overrides;
    if (preflightResult) overrides = preflightResult->foundElsewhere;
    for (const auto& [name, path] : pathOverrides) overrides[name] = path;
    return overrides;
}

namespace {

/// The whole of the list that a failure names the start of, or nothing.
std::string wholeListOf(const std::exception& error) {
    const auto* listed = dynamic_cast<const ListedError*>(&error);
    return listed ? listed->wholeList() : "";
}

/// The longest list that an alert shows; its details hold the rest.
constexpr size_t listedInAlert = 8;

/// One line of a run's alert, and every name of a list that it gives only the start of.
struct NoticeLine {
    std::string text;
    std::vector<std::string> names;
};

/// The lines of a list, each of which names all it says.
std::vector<NoticeLine> noticeLines(const std::vector<std::string>& lines) {
    std::vector<NoticeLine> noticed;
    noticed.reserve(lines.size());
    for (const std::string& line : lines) noticed.push_back({shownName(line), {}});
    return noticed;
}

/// A heading and its lines, shortened to what an alert shows; the details hold them whole, with every name of the lists
/// that they shorten, one to a line.
void addSection(WindowModel::Notice& notice, const std::string& heading, const std::vector<NoticeLine>& lines) {
    if (lines.empty()) return;
    notice.message += "\n\n" + heading;
    for (size_t i = 0; i < std::min(lines.size(), listedInAlert); ++i)
        notice.message += "\n  " + withPlainNames(lines[i].text);
    if (lines.size() > listedInAlert)
        notice.message += fmt::format("\n  … and {} more (see the details)", lines.size() - listedInAlert);
    if (!notice.details.empty()) notice.details += "\n\n";
    notice.details += heading;
    for (const NoticeLine& line : lines) {
        notice.details += "\n" + withPlainNames(line.text);
        for (const std::string& name : line.names) notice.details += "\n    " + withPlainNames(name);
    }
}

/// The alert of a run that wrote its file and warned, or nothing when it warned of nothing.
std::optional<WindowModel::Notice> warningsNotice(
    const std::string& output, const std::vector<std::pair<std::string, std::vector<NoticeLine>>>& sections) {
    WindowModel::Notice notice{.title = "Conversion succeeded",
                               .message = lastPathComponent(output) + " was written, with these warnings:"};
    for (const auto& [heading, lines] : sections) addSection(notice, heading, lines);
    if (notice.details.empty()) return std::nullopt;
    return notice;
}

/// Says in the status that the run waits for another one that writes into its folder, and once it goes on, what the
/// status said before.
template <typename Post>
RunWaitNotice::Notice waitingStatus(const Post& post) {
    auto before = std::make_shared<std::string>();
    return [post, before](const std::optional<std::string>& folder) {
        post([folder, before](WindowModel& model) {
            if (folder) {
                *before = model.statusMessage;
                model.showRunStatus(waitingForRunText(*folder));
            } else {
                model.showRunStatus(*before);
            }
        });
    };
}

/// "Offline: 2 of the 5 files that clips play were not found:"
std::string offlineHeading(std::string_view title, size_t missing, const std::string& ofWhat) {
    return fmt::format("{}: {} of the {} {} not found:", title, missing, ofWhat, missing == 1 ? "was" : "were");
}

}  // namespace
void WindowModel::startPTXToRPP(const std::string& output) {
    const auto session = inputIsAsRead() ? cachedSession : nullptr;
    isConverting = true;
    progressFraction.reset();
    statusMessage = !session && this->output().isPTXInput() ? "Parsing PTX..." : "Converting...";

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
    runInBackground([post = runTelling(), job = std::move(job), session, leftBehind = cachedLeftBehind,
                     load]() mutable {
        const auto status = [post](std::string text) {
            post([text = std::move(text)](WindowModel& model) { model.showRunStatus(text); });
        };
        const RunWaitNotice waiting(waitingStatus(post));
        try {
            job.mediaProgress = [post](const std::string& text) { post.count(text); };
            job.willWrite = [status] { status("Writing file..."); };
            const auto willGenerate = [&](const ZelFlatSession&) { status("Generating RPP..."); };
            // The session read by the analysis is converted as it stands while its file is unchanged; otherwise the
            // run reads it, as the command line does, and tells how that goes.
            RPPResult result;
            if (session) {
                willGenerate(*session);
                result = convertPTXToRPP(*session, leftBehind, job);
            } else {
                job.readingProgress = status;
                job.sessionRead = willGenerate;
                result = convertPTXToRPP(job);
            }
            auto warnings = warningsNotice(
                job.output, {{offlineHeading("Offline", result.offlineFiles.size(),
                                             counted(result.playedFileCount, "file") + " that clips play"),
                              noticeLines(result.offlineFiles)},
                             {offlineHeading("Offline video", result.offlineVideoFiles.size(),
                                             counted(result.playedVideoCount, "video file")),
                              noticeLines(result.offlineVideoFiles)},
                             {"Not copied, so the project plays the original:", noticeLines(result.copyFailures)},
                             {fmt::format("Warnings ({}):", result.warnings.size()), noticeLines(result.warnings)}});
            const std::string summary = hubSessionSummary({.written = result.trackCount,
                                                           .skipped = result.skippedTracks,
                                                           .unlisted = result.unlistedTracks,
                                                           .items = result.itemCount,
                                                           .fades = result.fadeCount,
                                                           .automationLanes = result.automationLaneCount},
                                                          result.files);
            post([summary, output = job.output, warnings, load](WindowModel& model) {
                model.progressFraction.reset();
                model.finishRun(load, output, summary, warnings);
            });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), details = wholeListOf(error), output = job.output,
                  load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, std::nullopt, message, details);
            });
        }
    });
}

namespace {

/// The warnings and errors of a run's report, in its order.
std::vector<NoticeLine> reportWarnings(const RPPPreflightReport& report) {
    std::vector<NoticeLine> lines;
    for (const auto& entry : report.entries) {
        // Files that are not on disk are told as a note, but they play nothing in the session.
        if (entry.severity != RPPPreflightReport::Entry::Severity::info || entry.category.starts_with("Offline"))
            lines.push_back({entry.description(), entry.names});
    }
    return lines;
}

constexpr std::string_view standaloneConflictText =
    "Make session standalone is on, but the chosen output folder is the same as your Reaper session's Audio Files "
    "folder. The conversion would not actually copy your media — please pick a different output location for the "
    ".ptx, or turn Make session standalone off to leave originals in place.\n\n";

}  // namespace

void WindowModel::startRPPToPTX(const std::string& output) {
    auto project = inputIsAsRead() ? rppProject : nullptr;
    isConverting = true;
    progressFraction.reset();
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
    runInBackground([post = runTelling(), job = std::move(job), project, load]() mutable {
        const auto status = [post](std::string text) {
            post([text = std::move(text)](WindowModel& model) { model.showRunStatus(text); });
        };
        const RunWaitNotice waiting(waitingStatus(post));
        try {
            if (!project) project = std::make_shared<const rpp::read::RPPProject>(readProject(job.input));
            status("Mapping spec...");
            RPPPreflightReport report;
            PTXSessionSpec spec = mapProject(*project, job, report);
            BuiltSession built;
            const PTXProgress progress{.willPrepareMedia = [&] { status("Materialising audio..."); },
                                       // The files that the media stage converts and copies are counted on the bar.
                                       .media = [post](const std::string& text) { post.count(text); },
                                       .willBuild =
                                           [&](const PTXSessionSpec& spec) {
                                               built = builtSessionOf(spec, rpp::map::masterTrackName);
                                               // The counted stage is over; the bar goes as the next phase is named.
                                               post([](WindowModel& model) {
                                                   model.progressFraction.reset();
                                                   model.showRunStatus("Generating PTX binary...");
                                               });
                                           },
                                       .willWrite = [&](size_t) { status("Writing PTX file..."); }};
            writePTXFromSpec(std::move(spec), job, report, progress);
            // The files are told once the report holds every one that the run copied, converted or did not find.
            const std::string summary = builtSessionSummary(built, report.trackCount, report.mediaFiles);
            const std::vector<NoticeLine> lines = reportWarnings(report);
            auto warnings = warningsNotice(job.output, {{fmt::format("Warnings ({}):", lines.size()), lines}});
            post([summary, output = job.output, warnings, load](WindowModel& model) {
                model.finishRun(load, output, summary, warnings);
            });
        } catch (const StandaloneConflictError& conflict) {
            post([message = std::string(standaloneConflictText) + conflict.conflictingFiles(),
                  details = conflict.wholeList(), output = job.output, load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, std::nullopt, message, details);
            });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), details = wholeListOf(error), output = job.output,
                  load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, std::nullopt, message, details);
            });
        }
    });
}

void WindowModel::finishRun(uint64_t load, const std::string& output, std::optional<std::string> summary,
                            std::optional<Notice> warnings, const std::string& failure,
                            const std::string& failureDetails) {
    if (summary) {
        // A run of a file that is no longer loaded still wrote its output, but the button belongs to the new file,
        // and the counts are not the new file's.
        if (isCurrent(load)) {
            statusMessage = "Done! " + *summary;
            lastOutputPath = output;
        } else {
            statusMessage = "Done! Wrote " + lastPathComponent(output) + ": " + *summary;
        }
        setAnalysisStatusThenHide("Done!", *summary);
        if (warnings) notice = std::move(warnings);
    } else {
        statusMessage = "";
        if (isCurrent(load)) lastErrorText = failure;
        showError(failure, failureDetails);
    }
    isConverting = false;
    progressFraction.reset();
    shareBugReportContext();
}

}  // namespace quorvel::ui
