/*
 * Keeps the state of the conversion window and moves slow work off its thread. Loading a file
 * clears what belonged to the last one, raises the load number and starts an analysis on the
 * thread pool; a conversion is checked and then started the same way. A worker holds copies and
 * shared pointers to constant data, and reaches the model only through the closures that poster()
 * queues for the application's thread. Analysis results are dropped when their load number is no
 * longer the current one, while a run that outlives its file still reports its end.
 */
#include "ui/window_model.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "media/transcode.hpp"
#include "model/bridge.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "rpp/map/mapping.hpp"
#include "rpp/map/session.hpp"
#include "rpp/write/composer.hpp"
#include "support/paths.hpp"
#include "ui/bug_report.hpp"
#include "ui/preflight_texts.hpp"
#include "ui/progress_texts.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

/// Lets work that outlives the window find out that it is gone.
struct WindowModel::Liveness {
    // Null once the model is destroyed. It is read in closures on the application's thread, so the
    // model has to be destroyed on that thread as well; then no lock is needed.
    WindowModel* model;
};

// In `desktop(std::move(desktop))` the outer name is the member and the inner one the parameter.
// The Liveness is shared, so it lasts as long as the last closure that holds it, beyond the model
// itself.
WindowModel::WindowModel(Settings& store, Desktop desktop)
    : settings(store), desktop(std::move(desktop)), liveness_(std::make_shared<Liveness>(Liveness{this})) {}

// Does not wait for running work: a worker carries on with its own copies, and what it posts from
// now on does nothing.
WindowModel::~WindowModel() { liveness_->model = nullptr; }

// Built anew on each call from the settings, input and preflight of the moment, so a result should
// not be kept across a change. The file counts come from the analysis of the loaded file; before
// there is one they keep their defaults.
OutputContext WindowModel::output() const {
    OutputContext context{settings, inputPath, preflightResult};
    if (ptxStats) {
        context.audioFileCount = ptxStats->audioFileCount;
        context.videoFileCount = ptxStats->videoFileCount;
    } else if (rppReport) {
        context.audioFileCount = rppReport->audioFileCount;
        context.videoFileCount = rppReport->videoFileCount;
    }
    return context;
}

void WindowModel::notify() const {
    if (changed) changed();
}

// Returns a function that a worker may call from its own thread, even after the model is gone. The
// work is queued, not run at once, and closures posted by one worker run in the order it posted
// them. A notification follows each one, so the work itself need not call notify().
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

// The work has to catch its own exceptions: one that leaves a pool thread ends the program. The
// analyses and runs therefore turn theirs into a posted failure.
void WindowModel::runInBackground(std::function<void()> work) const {
    QThreadPool::globalInstance()->start(std::move(work));
}

namespace {

/// Whether a setting says where or what the next run writes, so that the last run's result no longer stands for it.
bool steersTheOutput(std::string_view key) {
    constexpr std::string_view stems[] = {
        "outputMode",      "linkSaveInSourceFolder", "linkCustomDir",       "standaloneParentDir",
        "linkSessionName", "bundleNameOverride",     "copyVideoStandalone", "pref_"};
    // Keys are matched by how they begin, so one stem covers a setting's variants: "pref_" takes
    // in every key that starts with it.
    return std::ranges::any_of(stems, [&](std::string_view stem) { return key.starts_with(stem); });
}

}  // namespace

void WindowModel::showRunStatus(const std::string& text) {
    if (!isQuitting) statusMessage = text;
}

void WindowModel::setSetting(std::string_view key, const Settings::Value& value) {
    // Compared before the store below, after which old and new would be equal. Writing the same
    // value again thus leaves the last run's result standing.
    const bool changes = std::visit(
        [&](const auto& given) {
            using T = std::decay_t<decltype(given)>;
            if constexpr (std::is_same_v<T, bool>) return settings.flag(key) != given;
            if constexpr (std::is_same_v<T, int64_t>) return settings.integer(key) != given;
            if constexpr (std::is_same_v<T, std::string>) return settings.text(key) != given;
        },
        value);
    try {
        settings.set(key, value);
    } catch (const Error& error) {
        errorAlert = "The setting could not be stored: " + error.errorDescription();
    }
    // A new mode or output is offered a new run; the relinks stay, as they are the input's.
    if (changes && steersTheOutput(key) && lastOutputPath && !isConverting) {
        // With the last output forgotten, the button offers a conversion again instead of the
        // folder. During a run nothing is cleared, since the status and the bar then belong to
        // that run.
        lastOutputPath.reset();
        statusMessage.clear();
        progressFraction.reset();
    }
    notify();
}

// The status card.

void WindowModel::setAnalysisStatus(std::string title, std::optional<std::string> detail, bool busy) {
    analysisTitle = std::move(title);
    analysisDetail = std::move(detail);
    analysisBusy = busy;
    showAnalysisStatus = true;
    // Gives the card a new number, so that a pending timer for an older card leaves this one
    // alone. Progress written straight to analysisDetail keeps the number, as it is still the same
    // card.
    ++cardCounter_;
}

void WindowModel::setAnalysisStatusThenHide(std::string title, std::optional<std::string> detail) {
    setAnalysisStatus(std::move(title), std::move(detail), false);
    // Hides only the card it showed, not one that a later task has put up meanwhile.
    QTimer::singleShot(1500, QCoreApplication::instance(), [liveness = liveness_, card = cardCounter_] {
        // If card 7 set this timer and a new load has put up card 8 within the 1.5 seconds, the
        // numbers differ and card 8 stays.
        if (liveness->model == nullptr || liveness->model->cardCounter_ != card) return;
        liveness->model->hideAnalysisStatus();
        liveness->model->notify();
    });
}

void WindowModel::hideAnalysisStatus() { showAnalysisStatus = false; }

// Loading and analysis.

void WindowModel::loadInputFile(const std::string& path) {
    // Everything derived from the previous file goes before the new analysis starts. The project
    // and the session must be empty here, as convertBlockedReason takes either as proof that the
    // current file has loaded.
    inputPath = path;
    ptxStats.reset();
    cachedSession.reset();
    cachedLeftBehind.clear();
    rppProject.reset();
    rppReport.reset();
    preflightResult.reset();
    // Goes up whenever preflightResult is replaced or cleared, so a reader that remembers the
    // number can tell an old preflight from a new one.
    ++preflightVersion;
    pathOverrides.clear();
    relinkedFiles.clear();
    lastErrorText.reset();
    lastOutputPath.reset();
    // Nothing of the previous session stays on screen; a run still going tells of itself when it ends.
    if (!isConverting) {
        statusMessage.clear();
        progressFraction.reset();
    }
    for (const char* stem : {"linkSessionName", "bundleNameOverride"}) {
        for (const bool rpp : {false, true}) {
            // The names of both directions are cleared, whichever kind of file comes next, so that
            // none given for the old file carries over. setSetting notifies, so this runs after
            // the old results are gone.
            if (!settings.text(WindowSettings::perDirection(stem, rpp)).empty())
                setSetting(WindowSettings::perDirection(stem, rpp), std::string());
        }
    }
    // A newer load makes every result of the older one stale, which is how it is cancelled.
    const uint64_t load = ++loadCounter_;
    // The analysis that set this may just have become stale, and its closures then no longer reset
    // the flag, so it is taken back here.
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

/// Where the earliest audio clip that plays each file stands: its track and its start in seconds of the session's
/// timecode, as the session shows it.
std::map<std::string_view, RPPPreflightReport::Subject> firstPlayers(const ZelSession& session) {
    // The keys of this map and of the result point into the strings of `session`, so the result
    // must not outlive it.
    std::map<std::string_view, std::pair<int64_t, const ZelTrack*>> earliest;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            if (clip.midiNotes || !clip.sourceFile) continue;
            const auto [found, isNew] = earliest.try_emplace(*clip.sourceFile, clip.start, &track);
            // Only a smaller start replaces the entry, so of two clips that start together the one
            // met first stays.
            if (!isNew && clip.start < found->second.first) found->second = {clip.start, &track};
        }
    }
    std::map<std::string_view, RPPPreflightReport::Subject> players;
    // Clip starts are in samples. At 48000 Hz with a start timecode of 3600 seconds, a clip at
    // sample 96000 is shown at 3602 seconds. 48000 also stands in for a missing rate, so that
    // nothing is divided by zero.
    const double rate = session.sampleRate > 0 ? static_cast<double>(session.sampleRate) : 48000.0;
    const double origin = session.startTcSeconds.value_or(0.0);
    for (const auto& [name, where] : earliest) {
        players[name] = {.track = where.second->name,
                         .clip = std::string(name),
                         .time = origin + static_cast<double>(where.first) / rate};
    }
    return players;
}

/// What a PTX to REAPER run will warn of about the session itself: the files that its clips play and that were not
/// found, which will be offline, each with where its first clip stands, then what the writer leaves behind. In the
/// order that the run reports them.
std::vector<RPPPreflightReport::Entry> foreseenSessionWarnings(const ZelFlatSession& session,
                                                               const PTXPreflightResult& preflight,
                                                               const TrackDataOptions& trackData) {
    std::vector<RPPPreflightReport::Entry> entries;
    const auto add = [&](std::string_view category, std::string message, RPPPreflightReport::Subject subject) {
        entries.push_back({.severity = RPPPreflightReport::Entry::Severity::warning,
                           .category = std::string(category),
                           .track = std::move(subject.track),
                           .clip = std::move(subject.clip),
                           .time = subject.time,
                           .message = std::move(message)});
    };
    // As the writer counts them: the audio files that clips play. A missing video is told by the file count.
    const auto players = firstPlayers(session);
    for (const PTXMissingFile& file : preflight.missing) {
        const auto player = players.find(file.name);
        // A missing file that no clip plays gives no warning. offlineCount relies on this, as it
        // counts these entries for a session instead of its missing files.
        if (file.kind != PTXMissingFileKind::audio || player == players.end()) continue;
        add(offlineFilesCategory,
            fmt::format("'{}' is played by audio clips but was not found: it will be offline", file.name),
            player->second);
    }
    for (rpp::write::ForeseenWarning& warning : rpp::write::foreseenWarnings(session, trackData))
        add(warning.category, std::move(warning.text), {});
    return entries;
}

/// What a REAPER to PTX run's media stage will report of the project's audio, told by the run's own functions on a
/// copy of what it maps: the files that are not on disk, and the looped items that cannot be tiled. A file that the
/// run converts first is measured only after that, so its loops are left to the run.
std::vector<RPPPreflightReport::Entry> foreseenProjectWarnings(const ZelPooledSession& session,
                                                               const std::map<std::string, std::string>& overrides) {
    PTXSessionSpec spec = makePTXSessionSpec(session);
    std::map<std::string, std::string> relinks = overrides;
    for (auto& [name, path] : relinks) path = absolutePath(path);
    RPPAudioPipeline::applyRelinkMap(spec, relinks);
    std::set<std::string> convertedFirst;
    // Collects files that exist but have an extension to be transcoded, or whose audio information
    // cannot be read. Missing files are left out of the set and are reported as offline below.
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (!file.isVideo() && fileExists(file.path) &&
            (AudioTranscode::hasTranscodedExtension(file.path) || !tryReadAudioInfo(file.path)))
            convertedFirst.insert(file.displayName());
    }
    const auto leaveLoops = [&](std::vector<PTXClipSpec>& clips) {
        // Switching the loop off keeps probeMediaAndExpandLoops from judging a loop by a file that
        // the run will replace.
        for (PTXClipSpec& clip : clips) clip.loop = clip.loop && !convertedFirst.contains(clip.sourceFile);
    };
    for (PTXTrackSpec& track : spec.tracks) {
        leaveLoops(track.clips);
        for (PTXPlaylistSpec& playlist : track.playlists) leaveLoops(playlist.clips);
    }
    RPPPreflightReport media;
    RPPAudioPipeline::reportOfflineFiles(spec, media);
    RPPAudioPipeline::reportOfflineVideo(spec, media);
    RPPAudioPipeline::probeMediaAndExpandLoops(spec, media);
    std::vector<RPPPreflightReport::Entry> entries;
    for (RPPPreflightReport::Entry& entry : media.entries) {
        // The run's alert lists the files that are not on disk among its warnings: they play nothing.
        if (entry.category.starts_with("Offline")) entry.severity = RPPPreflightReport::Entry::Severity::warning;
        // The notes are filtered out only after offline files have been raised to warnings, or
        // those would go with them.
        if (entry.severity != RPPPreflightReport::Entry::Severity::info) entries.push_back(std::move(entry));
    }
    return entries;
}

/// The longest list that an alert shows; its details hold the rest.
constexpr size_t listedInAlert = 8;

/// A heading and its lines, shortened to what an alert shows.
void addSection(WindowModel::Notice& notice, const std::string& heading, std::vector<std::string> lines) {
    // Eleven lines put eight and "… and 3 more" in the message and all eleven in the details. A
    // section without lines adds nothing, not even its heading.
    if (lines.empty()) return;
    for (std::string& line : lines) line = withPlainNames(line);
    notice.message += "\n\n" + heading;
    for (size_t i = 0; i < std::min(lines.size(), listedInAlert); ++i) notice.message += "\n  " + lines[i];
    if (lines.size() > listedInAlert)
        notice.message += fmt::format("\n  … and {} more (see the details)", lines.size() - listedInAlert);
    if (!notice.details.empty()) notice.details += "\n\n";
    notice.details += heading + "\n" + fmt::format("{}", fmt::join(lines, "\n"));
}

/// The alert of a run that wrote its file and warned, or nothing when it warned of nothing.
std::optional<WindowModel::Notice> warningsNotice(
    const std::string& output, const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
    WindowModel::Notice notice{.title = "Conversion succeeded",
                               .message = lastPathComponent(output) + " was written, with these warnings:"};
    for (const auto& [heading, lines] : sections) addSection(notice, heading, lines);
    // Every section that had lines has added to the details, so empty details mean that no section
    // did. The message cannot tell, as it starts with a sentence of its own.
    if (notice.details.empty()) return std::nullopt;
    return notice;
}

}  // namespace

void WindowModel::startRPPAnalysis(uint64_t load) {
    // The worker gets copies of the path and the options, as the model may change or go while it
    // reads.
    const std::string input = *inputPath;
    const TrackDataOptions trackData = settings.reaperToPTTrackData();
    runInBackground([post = poster(), input, trackData, load] {
        struct Analysis {
            std::shared_ptr<const rpp::read::RPPProject> project;
            RPPPreflightReport report;
            PTXPreflightResult preflight;
        };
        try {
            // All results travel in one shared object and are applied by one closure, so the
            // window never shows a project without its report and preflight. Sharing also spares
            // copies of the results when the closure itself is copied.
            auto analysis = std::make_shared<Analysis>();
            analysis->project = std::make_shared<const rpp::read::RPPProject>(readProject(input));
            const ZelPooledSession session =
                rpp::map::makeSession(*analysis->project, folderOf(input), trackData, analysis->report);
            // The run reports them too; the preflight is to say so first.
            reportPluginsLeftBehind(session, analysis->report);
            analysis->preflight = runRPPPreflight(*analysis->project, folderOf(input));
            // The session rate is filled in by makeSession above, so the scan has to follow the
            // mapping.
            analysis->preflight.fileReport = PreflightFileScanner::scan(analysis->preflight.resolvedPaths(), true,
                                                                        analysis->report.sessionSampleRate);
            // Files that were found away from their stated place count as relinked here, just as
            // runOverrides hands them to the run.
            analysis->preflight.sessionWarnings = foreseenProjectWarnings(session, analysis->preflight.foundElsewhere);
            post([analysis, load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.rppProject = analysis->project;
                model.rppReport = analysis->report;
                model.preflightResult = analysis->preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.relinkedFiles.clear();
                // The summary reads the model's own preflight, so this follows the assignments
                // above; the bug report below comes last because it collects all of them.
                model.setAnalysisStatusThenHide("Ready", rppReadySummary(analysis->report, model.preflightResult));
                model.isAnalyzing = false;
                model.shareBugReportContext();
            });
        } catch (const std::exception& error) {
            post(
                [message = std::string(error.what()), load](WindowModel& model) { model.failAnalysis(load, message); });
        }
    });
}

// The input stays in place without a project or session, and convertBlockedReason then gives
// lastErrorText as the reason. A failure of a stale load is dropped, so it cannot overwrite the
// newer file's state.
void WindowModel::failAnalysis(uint64_t load, const std::string& message) {
    if (!isCurrent(load)) return;
    lastErrorText = message;
    hideAnalysisStatus();
    isAnalyzing = false;
    shareBugReportContext();
}

// Unlike the REAPER analysis, this one delivers in steps: the counts and the session first, the
// preflight once the audio has been matched. isAnalyzing stays set until the last step, which
// keeps the Convert button off while cachedSession is already there.
void WindowModel::startPTXAnalysis(uint64_t load) {
    const std::string input = *inputPath;
    const TrackDataOptions trackData = settings.ptToReaperTrackData();
    runInBackground([post = poster(), input, trackData, load] {
        try {
            const ProgressCallback progress = [post, load](const std::string& text) {
                post([text, load](WindowModel& model) {
                    if (model.isCurrent(load)) model.analysisDetail = text;
                });
            };
            ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(input, {}, progress);
            // Shared as constant data, since the worker goes on reading the session after the
            // model has received it.
            auto session = std::make_shared<const ZelFlatSession>(std::move(imported.session));
            post([load](WindowModel& model) {
                if (model.isCurrent(load)) model.analysisDetail = "Indexing audio files...";
            });
            const auto stats = ptx::read::computePTXStats(*session);
            // The warnings from reading are kept with the session, because a later run reuses the
            // session without reading the file again and still has to report them.
            post([session, stats, leftBehind = std::move(imported.leftBehind), load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.ptxStats = stats;
                model.cachedSession = session;
                model.cachedLeftBehind = leftBehind;
                model.analysisDetail = "Matching audio to Pro Tools pool...";
            });

            PTXPreflightResult preflight;
            // Only the matching may fail softly: with an empty preflight the analysis can still
            // end in "Ready". Exceptions other than Error go on to the outer handler and fail the
            // load.
            try {
                preflight = runPTXPreflight(ptx::read::PTXParser::open(input), audioFilesFolder(input),
                                            videoFilesFolder(input));
            } catch (const Error&) {
                // A file that cannot be read a second time only has nothing to match.
            }
            preflight.anomalies =
                PTXMappingAnomaly::detect(clipSources(*session), preflight.resolved.size() + preflight.missing.size());
            // The merges and extractions are those of the files that clips play, as the run makes them.
            preflight.fileReport = PreflightFileScanner::scan(pathsThatClipsPlay(preflight, *session), false, 0);
            preflight.sessionWarnings = foreseenSessionWarnings(*session, preflight, trackData);
            post([preflight = std::move(preflight), load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.preflightResult = preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.relinkedFiles.clear();
                // ptxStats can be read without a test: the closure that sets it was posted earlier
                // by this worker and has run by now for the same load.
                model.setAnalysisStatusThenHide("Ready", ptxReadySummary(*model.ptxStats, model.preflightResult));
                model.isAnalyzing = false;
                model.shareBugReportContext();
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

// After a run the button opens the folder, so it is enabled then without regard to whether another
// conversion would be possible.
bool WindowModel::convertButtonEnabled() const {
    if (isConverting || isAnalyzing) return false;
    if (lastOutputPath) return true;
    return inputPath && output().outputPath() && !convertBlockedReason();
}

// No value means either that a conversion may start or that the question does not arise: no input,
// work in progress, or a finished run. Callers that need an input therefore test for it
// themselves. A bad output name is reported before a failed load.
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
    // For a session whose pool misses five audio files of which clips play two, the answer is 2.
    // Zero is turned into no value, so a caller has only one case for nothing to tell.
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
        // A desktop without an openFolder function and one whose attempt fails are handled alike:
        // the user is told where the file lies.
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
    // `this->` is needed because the variable being declared already hides the member function of
    // the same name.
    const auto output = this->output().outputPath();
    if (!output || !inputPath || convertBlockedReason()) return;
    try {
        refuseToReplaceInput(*inputPath, *output);
    } catch (const Error& error) {
        errorAlert = error.errorDescription();
        return notify();
    }
    // An existing file stops the request here. startConversion does not ask about it, so calling
    // that is the consent to replace the file.
    if (fileExists(*output)) {
        showOverwriteAlert = true;
        return notify();
    }
    startConversion();
}

// Works out the output anew and repeats the check against the input, as settings may have changed
// while the overwrite alert was up. A check that throws raises an alert and leaves the model ready
// for another try.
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
    // Only a folder that exists is tested; one that does not is left for the run to make. access
    // returns 0 when writing is allowed.
    if (!folder.empty() && fileExists(folder) && access(folder.c_str(), W_OK) != 0) {
        errorAlert =
            "Output folder is not writable:\n\n" + folder + "\n\nPick a different folder in the Output section.";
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

std::map<std::string, std::string> WindowModel::runOverrides() const {
    std::map<std::string, std::string> overrides;
    if (preflightResult) overrides = preflightResult->foundElsewhere;
    // Entered last, so the user's choice wins: a file found in /a but relinked to /b is read from
    // /b.
    for (const auto& [name, path] : pathOverrides) overrides[name] = path;
    return overrides;
}

namespace {

/// "Offline: 2 of the 5 files that clips play were not found:"
std::string offlineHeading(std::string_view title, size_t missing, const std::string& ofWhat) {
    return fmt::format("{}: {} of the {} {} not found:", title, missing, ofWhat, missing == 1 ? "was" : "were");
}

}  // namespace

// Gathers the job on the window's thread, where the settings are read, and hands it to a worker. A
// setting changed later does not reach a run that has started.
void WindowModel::startPTXToRPP(const std::string& output) {
    isConverting = true;
    progressFraction.reset();
    statusMessage = !cachedSession && this->output().isPTXInput() ? "Parsing PTX..." : "Converting...";

    RPPJob job;
    job.input = *inputPath;
    job.output = output;
    job.options.copyAllAudio = this->output().isStandalone();
    // Video is copied only for a standalone session; for a linked one the flag is ignored, even if
    // it is still on.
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

    // Remembered so that finishRun can tell whether the same file is still loaded when the run
    // ends.
    const uint64_t load = loadCounter_;
    // Holding the session by shared pointer lets a new file be loaded meanwhile: resetting
    // cachedSession does not take it from the run. The lambda is mutable as it completes the job
    // and may have to fill in the session.
    runInBackground([post = poster(), job = std::move(job), session = cachedSession, leftBehind = cachedLeftBehind,
                     load]() mutable {
        const auto status = [post](std::string text) {
            post([text = std::move(text)](WindowModel& model) { model.showRunStatus(text); });
        };
        try {
            // Without a session from the analysis the run reads the file itself, and takes over
            // the warnings of that reading.
            if (!session) {
                job.readingProgress = status;
                ptx::read::ImportedSession imported =
                    ptx::read::importPTXSessionTelling(job.input, job.audioDir, job.readingProgress);
                session = std::make_shared<const ZelFlatSession>(std::move(imported.session));
                leftBehind = std::move(imported.leftBehind);
            }
            status("Generating RPP...");
            job.mediaProgress = [post](const std::string& text) {
                post([text](WindowModel& model) {
                    model.showRunStatus(text);
                    // `ui::` picks the function over the member of the same name. A text that
                    // yields no fraction leaves the bar where it was.
                    if (const auto fraction = ui::progressFraction(text)) model.progressFraction = fraction;
                });
            };
            job.willWrite = [status] { status("Writing file..."); };
            RPPResult result = writeRPP(*session, job);
            result.warnings.insert(result.warnings.begin(), leftBehind.begin(), leftBehind.end());
            // Sections without lines are skipped by addSection, so a heading such as "Offline: 0
            // of the 5 files" is never shown. If all are empty there is no alert.
            auto warnings = warningsNotice(
                job.output, {{offlineHeading("Offline", result.offlineFiles.size(),
                                             counted(result.playedFileCount, "file") + " that clips play"),
                              result.offlineFiles},
                             {offlineHeading("Offline video", result.offlineVideoFiles.size(),
                                             counted(result.playedVideoCount, "video file")),
                              result.offlineVideoFiles},
                             {"Not copied, so the project plays the original:", result.copyFailures},
                             {fmt::format("Warnings ({}):", result.warnings.size()), result.warnings}});
            const std::string summary = hubSessionSummary(*session, {.written = result.trackCount,
                                                                     .skipped = result.skippedTracks,
                                                                     .unlisted = result.unlistedTracks,
                                                                     .items = result.itemCount,
                                                                     .automationLanes = result.automationLaneCount});
            post([summary, output = job.output, warnings, load](WindowModel& model) {
                model.progressFraction.reset();
                model.finishRun(load, output, summary, warnings);
            });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), output = job.output, load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, std::nullopt, message);
            });
        }
    });
}

namespace {

/// A line of the report as it reads once the run is over: what the mapping foresaw for a file has been done.
std::string afterTheRun(const RPPPreflightReport::Entry& entry) {
    std::string line = entry.description();
    constexpr std::string_view foreseen = " — will be resampled to ";
    constexpr std::string_view when = " on convert.";
    const size_t at = line.find(foreseen);
    // All three signs must be there, or the line is returned as it was. With them, "a.wav — will
    // be resampled to 48000 Hz on convert." becomes "a.wav — was resampled to 48000 Hz."
    if (entry.category != "Sample rate" || at == std::string::npos || !line.ends_with(when)) return line;
    line.replace(line.size() - when.size(), when.size(), ".");
    return line.replace(at, foreseen.size(), " — was resampled to ");
}

/// The warnings and errors of a run's report, in its order.
std::vector<std::string> reportWarnings(const RPPPreflightReport& report) {
    std::vector<std::string> lines;
    for (const auto& entry : report.entries) {
        // Files that are not on disk are told as a note, but they play nothing in the session.
        if (entry.severity != RPPPreflightReport::Entry::Severity::info || entry.category.starts_with("Offline"))
            lines.push_back(afterTheRun(entry));
    }
    return lines;
}

// Ends in an empty line, as the names of the conflicting files are appended to it.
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
            post([text = std::move(text)](WindowModel& model) { model.showRunStatus(text); });
        };
        try {
            if (!project) project = std::make_shared<const rpp::read::RPPProject>(readProject(job.input));
            status("Mapping spec...");
            RPPPreflightReport report;
            PTXSessionSpec spec = mapProject(*project, job, report);
            // Filled in by willBuild while writePTXFromSpec runs, and read after it. The callbacks
            // hold references to this and to other locals, so they must not be called once this
            // block is left.
            std::string summary;
            const PTXProgress progress{
                .willPrepareMedia = [&] { status("Materialising audio..."); },
                .willBuild =
                    [&](const PTXSessionSpec& built) {
                        const bool hasMaster = std::ranges::any_of(built.tracks, [](const PTXTrackSpec& track) {
                            return track.name == rpp::map::masterTrackName;
                        });
                        summary = builtSessionSummary(built.tracks.size(), hasMaster, report.trackCount,
                                                      countPoolFiles(built), built.sampleRate);
                        status("Generating PTX binary...");
                    },
                .willWrite = [&](size_t) { status("Writing PTX file..."); }};
            writePTXFromSpec(std::move(spec), job, report, progress);
            // Mapping and writing are both given the report, so its warnings are gathered only
            // after the two.
            const std::vector<std::string> lines = reportWarnings(report);
            auto warnings = warningsNotice(job.output, {{fmt::format("Warnings ({}):", lines.size()), lines}});
            post([summary, output = job.output, warnings, load](WindowModel& model) {
                model.finishRun(load, output, summary, warnings);
            });
        } catch (const StandaloneConflictError& conflict) {
            post([message = std::string(standaloneConflictText) + conflict.conflictingFiles(), output = job.output,
                  load](WindowModel& model) { model.finishRun(load, output, std::nullopt, std::nullopt, message); });
        } catch (const std::exception& error) {
            post([message = std::string(error.what()), output = job.output, load](WindowModel& model) {
                model.finishRun(load, output, std::nullopt, std::nullopt, message);
            });
        }
    });
}

// Both kinds of run end here, on the window's thread. A summary marks success, and `failure` is
// then unused; without a summary `failure` is the error text. No call of notify() is needed, as
// poster() makes it afterwards.
void WindowModel::finishRun(uint64_t load, const std::string& output, std::optional<std::string> summary,
                            std::optional<Notice> warnings, const std::string& failure) {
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
        // The alert is shown in any case, but lastErrorText describes the file that is loaded now,
        // so a failure of an earlier file is not stored there.
        if (isCurrent(load)) lastErrorText = failure;
        errorAlert = failure;
    }
    isConverting = false;
    shareBugReportContext();
}

// Relinking.

std::optional<PTXPreflightResult> WindowModel::relinkPreflight() const {
    // Gives the relink sheet the state from before any relinking, so that earlier choices can be
    // changed. With file 4 missing and file 2 relinked, the sheet lists 2 and 4 as missing, in
    // index order, and 2 is no longer resolved.
    if (!preflightResult) return std::nullopt;
    PTXPreflightResult sheet = *preflightResult;
    for (const PTXMissingFile& file : relinkedFiles) {
        sheet.resolved.erase(file.index);
        sheet.missing.push_back(file);
    }
    std::ranges::sort(sheet.missing, {}, &PTXMissingFile::index);
    return sheet;
}

// The counterpart of relinkPreflight: the paths chosen earlier for the files that the sheet lists
// as missing again, keyed by index as applyRelinkResult takes them.
std::map<int64_t, std::string> WindowModel::currentLinks() const {
    std::map<int64_t, std::string> links;
    if (!preflightResult) return links;
    for (const PTXMissingFile& file : relinkedFiles) {
        if (const auto found = preflightResult->resolved.find(file.index); found != preflightResult->resolved.end())
            links.emplace(file.index, found->second);
    }
    return links;
}

// `links` is the full set of choices, not a change to the last one: a file in the sheet's missing
// list without a link loses its old one. If the sheet lists 2 and 4 and `links` holds only 4, then
// 4 becomes resolved and relinked, and 2 is missing with its override erased.
void WindowModel::applyRelinkResult(const std::map<int64_t, std::string>& links,
                                    const PTXPreflightResult& sheetPreflight) {
    std::map<int64_t, std::string> names;
    // Links are keyed by index but pathOverrides by name, so this table translates.
    for (const PTXMissingFile& file : sheetPreflight.missing) names.emplace(file.index, file.name);
    PTXPreflightResult updated = sheetPreflight;
    for (const auto& [index, path] : links) {
        if (const auto found = names.find(index); found != names.end()) pathOverrides[found->second] = path;
        updated.resolved[index] = path;
    }
    // A file that was linked before and is no longer is missing again.
    relinkedFiles.clear();
    for (const PTXMissingFile& file : sheetPreflight.missing) {
        if (links.contains(file.index)) {
            relinkedFiles.push_back(file);
        } else {
            pathOverrides.erase(file.name);
        }
    }
    std::erase_if(updated.missing, [&](const PTXMissingFile& file) { return links.contains(file.index); });
    // A relinked file is no longer offline, and may be one that the run has to convert or merge.
    const bool forProTools = isRPPInput();
    // The rate of a project that states none is its files', which the relinked ones now tell.
    int64_t sessionRate = forProTools && rppReport ? rppReport->sessionSampleRate : 0;
    if (forProTools && rppProject && inputPath) {
        try {
            RPPPreflightReport mapping;
            // Merged as in runOverrides, with the user's paths last, so that the warnings are
            // worked out from the same files that the run will get.
            std::map<std::string, std::string> overrides = updated.foundElsewhere;
            for (const auto& [name, path] : pathOverrides) overrides[name] = path;
            // As the run maps it: each relinked file read where it now lies.
            rpp::read::RPPProject relinked = *rppProject;
            // Works on a copy, as rppProject is constant and stays as it was read; the run gets
            // the relinks separately, through its job.
            relinkTakes(relinked, overrides);
            const ZelPooledSession session = rpp::map::makeSession(std::move(relinked), folderOf(*inputPath),
                                                                   settings.reaperToPTTrackData(), mapping);
            updated.sessionWarnings = foreseenProjectWarnings(session, overrides);
            // A mapping that yields no rate leaves the one from the loaded report in place.
            if (mapping.sessionSampleRate > 0) sessionRate = mapping.sessionSampleRate;
        } catch (const std::exception&) {
            // The project mapped when it was loaded; the run tells of what fails now.
        }
    }
    // A session is scanned for the files that clips play, a project for all its resolved files, as
    // in the two analyses.
    updated.fileReport = PreflightFileScanner::scan(
        cachedSession ? pathsThatClipsPlay(updated, *cachedSession) : updated.resolvedPaths(), forProTools,
        sessionRate);
    if (cachedSession)
        updated.sessionWarnings = foreseenSessionWarnings(*cachedSession, updated, settings.ptToReaperTrackData());
    preflightResult = std::move(updated);
    ++preflightVersion;
    notify();
}

void WindowModel::dismissErrorAlert() {
    errorAlert.reset();
    notify();
}

void WindowModel::dismissNotice() {
    notice.reset();
    notify();
}

void WindowModel::dismissOverwriteAlert() {
    showOverwriteAlert = false;
    notify();
}

// The bug report.

namespace {

/// The session's counts, and the version of Pro Tools that saved it.
void describeSession(BugReportContext& context, const std::optional<ptx::read::PTXStats>& ptxStats,
                     const std::optional<RPPPreflightReport>& rppReport) {
    // Optional parts are left out when unknown, so a line may read "12 tracks, 40 clips, 3 fades,
    // 48000 Hz". Without a finished analysis neither branch is taken and the context stays as it
    // was.
    if (ptxStats) {
        std::vector<std::string> parts{counted(ptxStats->trackCount, "track"), counted(ptxStats->clipCount, "clip"),
                                       counted(ptxStats->fadeCount, "fade")};
        if (ptxStats->audioFileCount > 0) parts.push_back(counted(ptxStats->audioFileCount, "file"));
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
        context.sessionSummary = fmt::format("{}, {}, {} Hz", counted(rppReport->trackCount, "track"),
                                             counted(rppReport->clipCount, "clip"), rppReport->sessionSampleRate);
    }
}

/// "a.wav — 2ch, 48000Hz, ...": one file of the media work.
std::string fileEntryLine(const PreflightFileEntry& entry) {
    std::vector<std::string> parts;
    // Channel counts and rates below 1 are left out, and an entry without any detail comes out as
    // just its name.
    if (entry.channelCount >= 1) parts.push_back(fmt::format("{}ch", entry.channelCount));
    if (entry.sampleRate >= 1) parts.push_back(fmt::format("{}Hz", entry.sampleRate));
    if (!entry.fromText.empty()) parts.push_back(entry.fromText);
    if (!entry.toText.empty()) parts.push_back(entry.toText);
    return parts.empty() ? entry.name : entry.name + " — " + fmt::format("{}", fmt::join(parts, ", "));
}

/// The files found and missing, the mapping issues and the media work, a section to each category.
void describePreflight(BugReportContext& context, const PTXPreflightResult& preflight) {
    // Taken from the present preflight, so relinked files count as linked: 8 resolved and 2
    // missing give "8 linked, 2 missing of 10".
    const size_t linked = preflight.resolved.size();
    const size_t missing = preflight.missing.size();
    if (linked + missing > 0)
        context.fileLinkSummary = fmt::format("{} linked, {} missing of {}", linked, missing, linked + missing);
    for (const auto& anomaly : preflight.anomalies) context.anomalies.push_back(anomaly.message);
    for (const auto& file : preflight.missing)
        context.missingFiles.push_back(file.name + " (" + file.fileExtension + ")");
    const PreflightFileReport& report = preflight.fileReport;
    for (const PreflightFileCategoryID category : report.categories()) {
        const auto entries = report.entriesIn(category);
        BugReportContext::Section section;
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
    // No preflight is passed, because describePreflight already covers it; only the entries of the
    // report are wanted here.
    const auto content = preflightPanelContent(std::nullopt, report);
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

}  // namespace

// Can be called in any state: what has not been loaded, found or set is left out, so a failed load
// still gives a context with its input and error.
BugReportContext WindowModel::fillBugReportContext() const {
    BugReportContext context;
    context.inputPath = inputPath;
    context.outputPath = output().outputPath();
    if (inputPath) context.direction = isRPPInput() ? "RPP→PTX" : "PTX→RPP";
    describeSession(context, ptxStats, rppReport);
    if (preflightResult) describePreflight(context, *preflightResult);
    if (rppReport) describeReport(context, *rppReport);

    if (!statusMessage.empty()) context.lastStatus = statusMessage;
    context.lastError = lastErrorText;
    std::vector<std::string> options{"vol=direct", output().isStandalone() ? "mode=standalone" : "mode=link"};
    if (settings.flag("copyVideoStandalone")) options.emplace_back("copyVideo");
    if (keepMutedClips) options.emplace_back("muted");
    options.push_back(fmt::format("routing={}", settings.integer("routingMode")));
    context.optionsSummary = fmt::format("{}", fmt::join(options, ", "));
    return context;
}

// A snapshot that replaces the former one whole. It is taken when an analysis or a run ends, so
// changes after that appear only with the next one.
void WindowModel::shareBugReportContext() { BugReportContext::shared() = fillBugReportContext(); }

}  // namespace quorvel::ui
