/*
 * Starts the analysis of a chosen input file and brings the results back to the window model.
 * loadInputFile wipes what belonged to the previous file, takes a new load number and hands over
 * to the RPP or PTX routine by extension. Both routines copy their inputs, work in the background
 * without touching the model, and change it only through posted callbacks. Each callback carries
 * its load number and does nothing once a newer load has begun. An RPP result arrives in one
 * piece, while a PTX result arrives in stages, with the session and its statistics ahead of the
 * preflight.
 */
#include "ui/window_model/window_model.hpp"

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "media/audio_info.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "rpp/map/session.hpp"
#include "support/paths.hpp"
#include "ui/summary_texts.hpp"
#include "ui/window_model/foreseen_warnings.hpp"

namespace quorvel::ui {

// Loading and analysis.

void WindowModel::loadInputFile(const std::string& path) {
    inputPath = path;
    ptxStats.reset();
    cachedSession.reset();
    cachedLeftBehind.clear();
    rppProject.reset();
    readInput.reset();
    rppReport.reset();
    preflightResult.reset();
    // Raised when the old result goes and again when a new one arrives, so a load that completes
    // takes it from 6 to 7 here and then to 8. A load that fails raises it only this once.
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
            // Two stems in two directions make four settings; those already empty are not written
            // again.
            if (!settings.text(WindowSettings::perDirection(stem, rpp)).empty())
                setSetting(WindowSettings::perDirection(stem, rpp), std::string());
        }
    }
    // A newer load makes every result of the older one stale, which is how it is cancelled.
    const uint64_t load = ++loadCounter_;
    // Callbacks of an older load return before they reach this flag, so it has to be lowered here.
    // Otherwise a file with neither known extension would leave it raised for good.
    isAnalyzing = false;
    // Media may have changed on disk since the last file was read.
    clearAudioInfoCache();

    // "Song.RPP" and "song.rpp" take the same branch. With any other extension the path is kept
    // and the old results are gone, but no analysis starts.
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
    // One entry per clip, not per file: a file played by three clips is listed three times.
    std::vector<std::string> sources;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            if (clip.extras->midiNotes || !clip.sourceFile) continue;
            sources.push_back(*clip.sourceFile);
        }
    }
    return sources;
}

}  // namespace

// The input path must be set before the call, since it is dereferenced unchecked. Path and
// settings are copied before the job starts, so later changes in the window do not reach an
// analysis already going.
void WindowModel::startRPPAnalysis(uint64_t load) {
    const std::string input = *inputPath;
    const TrackDataOptions trackData = settings.reaperToPTTrackData();
    runInBackground([post = poster(), input, trackData, load] {
        // Held by a shared pointer, so the posted callback carries all the results without copying
        // them.
        struct Analysis {
            std::shared_ptr<const rpp::read::RPPProject> project;
            std::optional<ReadFile> read;
            RPPPreflightReport report;
            PTXPreflightResult preflight;
        };
        try {
            auto analysis = std::make_shared<Analysis>();
            analysis->read = ReadFile::at(input);
            analysis->project = std::make_shared<const rpp::read::RPPProject>(readProject(input));
            analysis->preflight = runRPPPreflight(*analysis->project, folderOf(input));
            // As the run maps it: the files found elsewhere read where they lie.
            const ZelPooledSession session = [&] {
                const std::map<std::string, std::string>& found = analysis->preflight.foundElsewhere;
                // With nothing found elsewhere, the project is mapped as read and the copy below
                // is spared.
                if (found.empty()) {
                    return rpp::map::makeSession(*analysis->project, folderOf(input), trackData, analysis->report);
                }
                // Only this copy gets the new paths. The project that goes to the model keeps
                // those written in the file.
                rpp::read::RPPProject relinked = *analysis->project;
                relinkTakes(relinked, found, folderOf(input));
                return rpp::map::makeSession(std::move(relinked), folderOf(input), trackData, analysis->report);
            }();
            // The run reports them too; the preflight is to say so first.
            reportPluginsLeftBehind(session, analysis->report);
            // Must follow the mapping above, which fills in the report that the sample rate is
            // taken from.
            analysis->preflight.fileReport = PreflightFileScanner::scan(analysis->preflight.resolvedPaths(), true,
                                                                        analysis->report.sessionSampleRate);
            analysis->preflight.sessionWarnings = foreseenProjectWarnings(session);
            post([analysis, load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.rppProject = analysis->project;
                model.readInput = analysis->read;
                model.rppReport = analysis->report;
                model.preflightResult = analysis->preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.relinkedFiles.clear();
                // The summary reads the model's preflight, so that has to be assigned first.
                model.setAnalysisStatusThenHide("Ready", rppReadySummary(analysis->report, model.preflightResult));
                model.isAnalyzing = false;
                model.shareBugReportContext();
            });
        } catch (const std::exception& error) {
            // The text is copied because the exception is gone by the time the callback runs.
            post(
                [message = std::string(error.what()), load](WindowModel& model) { model.failAnalysis(load, message); });
        }
    });
}

// Ends a failed load, unless a newer one has taken over. Results already posted stay: a PTX load
// that fails after its session was delivered keeps the session and statistics, without a new
// preflight.
void WindowModel::failAnalysis(uint64_t load, const std::string& message) {
    if (!isCurrent(load)) return;
    lastErrorText = message;
    hideAnalysisStatus();
    isAnalyzing = false;
    shareBugReportContext();
}

void WindowModel::startPTXAnalysis(uint64_t load) {
    const std::string input = *inputPath;
    const TrackDataOptions trackData = settings.ptToReaperTrackData();
    // Only the value 1 selects sendReceive; every other value means direct.
    const auto routingMode =
        settings.integer("routingMode") == 1 ? rpp::write::RoutingMode::sendReceive : rpp::write::RoutingMode::direct;
    runInBackground([post = poster(), input, trackData, routingMode, load] {
        try {
            const ProgressCallback progress = [post, load](const std::string& text) {
                // The text is captured by value, since the reference is good only during the
                // progress call.
                post([text, load](WindowModel& model) {
                    if (model.isCurrent(load)) model.analysisDetail = text;
                });
            };
            const auto read = ReadFile::at(input);
            ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(input, {}, progress);
            // Shared and const, because the model receives the session while this job goes on
            // reading it for the checks below.
            auto session = std::make_shared<const ZelFlatSession>(std::move(imported.session));
            post([load](WindowModel& model) {
                if (model.isCurrent(load)) model.analysisDetail = "Indexing audio files...";
            });
            const auto stats = ptx::read::computePTXStats(*session);
            // Delivered before the matching, so the session is available even if a later step
            // fails.
            post([session, stats, leftBehind = imported.leftBehind, read, load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.ptxStats = stats;
                model.cachedSession = session;
                model.readInput = read;
                model.cachedLeftBehind = leftBehind;
                model.analysisDetail = "Matching audio to Pro Tools pool...";
            });

            // Stays as constructed if the file cannot be opened or matched below; the remaining
            // checks then run on that instead of failing the load.
            PTXPreflightResult preflight;
            try {
                preflight = runPTXPreflight(ptx::read::PTXParser::open(input), audioFilesFolder(input),
                                            videoFilesFolder(input));
            } catch (const Error&) {
                // A file that cannot be read a second time only has nothing to match.
            }
            // The second argument counts found and missing files together: 10 resolved and 2
            // missing give 12.
            preflight.anomalies =
                PTXMappingAnomaly::detect(clipSources(*session), preflight.resolved.size() + preflight.missing.size());
            // The merges and extractions are those of the files that clips play, as the run makes them.
            preflight.fileReport = PreflightFileScanner::scan(pathsThatClipsPlay(preflight, *session), false, 0);
            // Comes last because it takes the preflight with its file report and anomalies already
            // filled in.
            preflight.sessionWarnings =
                foreseenSessionWarnings(*session, imported.leftBehind, preflight, trackData, routingMode);
            post([preflight = std::move(preflight), load](WindowModel& model) {
                if (!model.isCurrent(load)) return;
                model.preflightResult = preflight;
                ++model.preflightVersion;
                model.pathOverrides.clear();
                model.relinkedFiles.clear();
                // The statistics were set by the earlier callback of this same load, so the
                // dereference depends on callbacks running in the order they were posted. A newer
                // load that had reset them would have been caught by the check above.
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

}  // namespace quorvel::ui
