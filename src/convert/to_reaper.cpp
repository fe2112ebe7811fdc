#include "convert/to_reaper.hpp"

#include <algorithm>

#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "drp/drp_to_timeline.hpp"
#include "media/source_lookups.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "ptx/read/import.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {

rpp::write::ConversionOptions commandLineOptions(const Settings& settings) {
    rpp::write::ConversionOptions options;
    options.audioFolderName = reaperAudioFolderSetting.valueIn(settings);
    // Unlike the window, the command line keeps video apart from audio until the user says otherwise.
    if (const auto video = settings.text(reaperVideoFolderSetting.key)) options.videoFolderName = *video;
    return options;
}

namespace {

void checkFolderNames(const rpp::write::ConversionOptions& options) {
    checkFolderName(options.audioFolderName, "audio");
    checkFolderName(options.videoFolderName, "video");
}

/// The envelopes that automate a track, a send, the master or a plug-in; not a clip's gain, nor the tempo map.
bool isAutomationLane(std::string_view chunk) {
    return chunk != "VOLENV" && chunk != "TEMPOENVEX" && (chunk.ends_with("ENV") || chunk.ends_with("ENV2"));
}

}  // namespace

void countWritten(std::string_view project, RPPResult& result) {
    bool inLane = false;
    bool holdsPoints = false;
    for (size_t start = 0; start < project.size();) {
        const size_t end = std::min(project.find('\n', start), project.size());
        const std::string_view line = trimmed(project.substr(start, end - start));
        start = end + 1;
        if (line.starts_with('<')) {
            const std::string_view chunk = line.substr(1, line.find(' ') - 1);
            if (chunk == "ITEM") ++result.itemCount;
            inLane = isAutomationLane(chunk);
            holdsPoints = false;
        } else if (inLane && line.starts_with("PT ")) {
            holdsPoints = true;
        } else if (inLane && line == ">") {
            if (holdsPoints) ++result.automationLaneCount;
            inLane = false;
        }
    }
}

RPPResult writeRPP(const ZelFlatSession& session, const RPPJob& job) {
    checkFolderNames(job.options);
    refuseToReplaceInput(job.input, job.output);
    refuseOutputOfAnotherKind(job.output, "rpp");
    rpp::write::RppComposer composer(session, job.options);
    if (job.audioDir) composer.audioDir = absolutePath(*job.audioDir);
    composer.outputDir = absolutePath(job.outputDir.value_or(folderOf(job.output)));
    if (job.mediaDir) composer.mediaDir = absolutePath(*job.mediaDir);
    for (const auto& [name, path] : job.relinkMap) composer.pathOverrides[name] = absolutePath(path);
    composer.spotTrackNames = job.spotTrackNames;
    composer.spotRange = job.spotRange;
    composer.spotAtCursorSeconds = job.spotAtCursorSeconds;
    composer.progress = job.mediaProgress;

    // The media that this run writes stay only if its project is written too.
    RunOutput run(*composer.outputDir);
    removeAbandonedFiles(*composer.outputDir, {job.options.audioFolderName, job.options.videoFolderName});
    // A media folder elsewhere keeps its files only with the project, as the project's own folder does.
    std::optional<RunOutput> mediaRun;
    if (composer.mediaDir) {
        mediaRun.emplace(*composer.mediaDir);
        removeAbandonedFiles(*composer.mediaDir, {});
    }
    RPPResult result;
    rpp::write::RppComposer::Written written = collectingWarnings(result.warnings, [&] { return composer.compose(); });
    if (!written.unwrittenMedia.empty()) {
        // The warnings tell which files were not written; the cause follows them.
        logWarningSection(result.warnings);
        throw MediaWriteError(written.unwrittenMedia);
    }
    if (job.willWrite) job.willWrite();
    if (mediaRun) {
        mediaRun->commitLast([&] { writeOutputFile(job.output, written.text, run); });
    } else {
        writeOutputFile(job.output, written.text, run);
    }
    result.copyFailures = std::move(written.copyFailures);
    result.trackCount = written.trackCount;
    result.skippedTracks = written.skippedTracks;
    result.unlistedTracks = written.unlistedTracks;
    result.playedFileCount = written.playedFileCount;
    result.offlineFiles = std::move(written.offlineFiles);
    result.playedVideoCount = written.playedVideoCount;
    result.offlineVideoFiles = std::move(written.offlineVideoFiles);
    countWritten(written.text, result);
    return result;
}

RPPResult convertPTXToRPP(RPPJob job) {
    checkFolderNames(job.options);
    refuseOutputOfAnotherKind(job.output, "rpp");
    if (!job.audioDir) job.audioDir = audioFilesFolder(job.input);
    // The reader and the writer ask about the same source files; each is looked up once.
    const SourceLookups lookups;
    const ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(job.input, {}, job.readingProgress);
    if (job.sessionRead) job.sessionRead(imported.session);
    return convertPTXToRPP(imported.session, imported.leftBehind, job);
}

RPPResult convertPTXToRPP(const ZelFlatSession& session, const std::vector<std::string>& leftBehind,
                          const RPPJob& job) {
    RPPResult result = writeRPP(session, job);
    result.warnings.insert(result.warnings.begin(), leftBehind.begin(), leftBehind.end());
    return result;
}

RPPResult convertDRPToRPP(RPPJob job, bool expandAllChannels) {
    checkFolderNames(job.options);
    refuseToReplaceInput(job.input, job.output);
    refuseOutputOfAnotherKind(job.output, "rpp");
    job.audioDir = joinPath(folderOf(job.output), job.options.audioFolderName);
    return writeRPP(drp::DrpToTimeline::bridge(job.input, job.audioDir, expandAllChannels, job.readingProgress), job);
}

}  // namespace quorvel
