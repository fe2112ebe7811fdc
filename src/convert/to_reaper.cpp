#include "convert/to_reaper.hpp"

#include <filesystem>

#include <exception>

#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "drp/drp_to_timeline.hpp"
#include "media/source_lookups.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "preflight/preflight.hpp"
#include "ptx/read/import.hpp"
#include "support/collections.hpp"
#include "support/left_to_exit.hpp"
#include "support/numbers.hpp"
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

/// The project's file, which takes the text under its temporary name while it is composed. A failure to write it waits
/// until the media are settled, whose errors come first, as they would for a text written whole at the end.
class ProjectFile {
public:
    explicit ProjectFile(std::string path) : path_(std::move(path)) {}

    void append(std::string_view piece) {
        if (failure_) return;
        try {
            if (!file_) {
                makeFolderFor(path_);
                file_.emplace(path_);
            }
            file_->append(asBytes(piece));
        } catch (const Error&) {
            failure_ = std::current_exception();
            file_.reset();
        }
    }

    /// Writes the rest of the text and names the file, the run's last.
    void finish(std::string_view rest, RunOutput& run) {
        append(rest);
        if (failure_) std::rethrow_exception(failure_);
        run.commitLast([&] { file_->commit(); });
    }

private:
    std::string path_;
    std::optional<AtomicFile> file_;
    std::exception_ptr failure_;
};

}  // namespace

void countWritten(std::string_view project, RPPResult& result) {
    rpp::write::WrittenCounts counts;
    for (const std::string_view line : split(project, '\n')) counts.line(line);
    result.itemCount = counts.items;
    result.automationLaneCount = counts.automationLanes;
}

namespace {

/// A media folder named by a link that leads nowhere is refused by its name, rather than by the error of its first
/// file.
void refuseDanglingLink(const std::string& folder) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(folder, error);
    if (error || !std::filesystem::is_symlink(status) || std::filesystem::exists(folder, error)) return;
    const std::string target = std::filesystem::read_symlink(folder, error).string();
    throw Error(fmt::format("The media folder '{}' is a link to '{}', which does not exist", folder, target));
}

void refuseRPPJob(const RPPJob& job) {
    checkFolderNames(job.options);
    if (job.mediaDir) refuseDanglingLink(*job.mediaDir);
    refuseToReplaceInput(job.input, job.output);
    refuseOutputOfAnotherKind(job.output, "rpp");
}

/// The media that a run writes stay only if its project is written too; a media folder elsewhere keeps its files only
/// with the project, as the project's own folder does.
std::vector<std::string> outputFolders(const RPPJob& job) {
    std::vector<std::string> folders{absolutePath(job.outputDir.value_or(folderOf(job.output)))};
    if (job.mediaDir) folders.push_back(absolutePath(*job.mediaDir));
    return folders;
}

/// Clears what killed runs left in the run's folders.
void removeAbandonedOutputs(const RPPJob& job, const std::vector<std::string>& folders) {
    removeAbandonedFiles(folders.front(), {job.options.audioFolderName, job.options.videoFolderName});
    if (folders.size() > 1) removeAbandonedFiles(folders.back(), {});
}

RPPResult writeRPPWithin(const ZelFlatSession& session, const RPPJob& job, RunOutput& run) {
    rpp::write::RppComposer composer(session, job.options);
    if (job.audioDir) composer.audioDir = absolutePath(*job.audioDir);
    composer.outputDir = outputFolders(job).front();
    if (job.mediaDir) composer.mediaDir = absolutePath(*job.mediaDir);
    for (const auto& [name, path] : job.relinkMap) composer.pathOverrides[name] = absolutePath(path);
    composer.spotTrackNames = job.spotTrackNames;
    composer.spotRange = job.spotRange;
    composer.spotAtCursorSeconds = job.spotAtCursorSeconds;
    composer.sourcePlaysFilesAtTheirRates = job.sourcePlaysFilesAtTheirRates;
    composer.progress = job.mediaProgress;
    RPPResult result;
    ProjectFile project(job.output);
    composer.textSink = [&](std::string_view piece) { project.append(piece); };
    rpp::write::RppComposer::Written written = collectingWarnings(result.warnings, [&] { return composer.compose(); });
    if (!written.unwrittenMedia.empty()) {
        // The warnings tell which files were not written; the cause follows them.
        logWarningSection(result.warnings);
        throw MediaWriteError(written.unwrittenMedia);
    }
    if (job.willWrite) job.willWrite();
    project.finish(written.text, run);
    result.copyFailures = std::move(written.copyFailures);
    result.trackCount = written.trackCount;
    result.skippedTracks = written.skippedTracks;
    result.unlistedTracks = written.unlistedTracks;
    result.playedFileCount = written.playedFileCount;
    result.itemCount = written.itemCount;
    result.automationLaneCount = written.automationLaneCount;
    result.fadeCount = written.fadeCount;
    result.offlineFiles = std::move(written.offlineFiles);
    result.playedVideoCount = written.playedVideoCount;
    result.offlineVideoFiles = std::move(written.offlineVideoFiles);
    result.files = written.files;
    return result;
}

}  // namespace

RPPResult writeRPP(const ZelFlatSession& session, const RPPJob& job) {
    refuseRPPJob(job);
    RunOutput run(outputFolders(job));
    return writeRPP(session, job, run);
}

RPPResult writeRPP(const ZelFlatSession& session, const RPPJob& job, RunOutput& run) {
    refuseRPPJob(job);
    removeAbandonedOutputs(job, outputFolders(job));
    return writeRPPWithin(session, job, run);
}

RPPResult convertPTXToRPP(RPPJob job) {
    checkFolderNames(job.options);
    refuseOutputOfAnotherKind(job.output, "rpp");
    if (!job.audioDir) job.audioDir = audioFilesFolder(job.input);
    // The reader and the writer ask about the same source files; each is looked up once.
    const SourceLookups lookups;
    ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(job.input, {}, job.readingProgress);
    if (job.sessionRead) job.sessionRead(imported.session);
    RPPResult result = convertPTXToRPP(imported.session, imported.leftBehind, job);
    leaveToExit(std::move(imported));
    return result;
}

RPPResult convertPTXToRPP(const ZelFlatSession& session, const std::vector<std::string>& leftBehind,
                          const RPPJob& job) {
    RPPResult result = writeRPP(session, job);
    result.warnings.insert(result.warnings.begin(), leftBehind.begin(), leftBehind.end());
    // A session copied or moved elsewhere may still play the files where it was, which the user is told.
    std::vector<RecordedPath> recorded(session.audioAbsPaths.begin(), session.audioAbsPaths.end());
    std::erase_if(recorded, [&](const auto& entry) { return job.relinkMap.contains(entry.first); });
    const std::string sessionFolder = folderOf(job.input);
    appendAll(result.warnings, describeFilesTakenFromOutside(filesTakenFromOutside(
                                   recorded, job.audioDir.value_or(audioFilesFolder(job.input)), sessionFolder)));
    return result;
}

RPPResult convertDRPToRPP(RPPJob job, bool expandAllChannels) {
    refuseRPPJob(job);
    job.audioDir = joinPath(folderOf(job.output), job.options.audioFolderName);
    job.sourcePlaysFilesAtTheirRates = true;
    // The sound extracted from the videos is the run's too, which a stop or a failure removes with the project's media.
    const std::vector<std::string> folders = outputFolders(job);
    RunOutput run(folders);
    removeAbandonedOutputs(job, folders);
    drp::DrpToTimeline::BridgedTimeline bridged =
        drp::DrpToTimeline::bridgeTelling(job.input, job.audioDir, expandAllChannels, job.readingProgress);
    if (!bridged.unwrittenMedia.empty()) {
        // Its clips would play nothing: the run ends as one that cannot write the project's own media does.
        logWarningSection(bridged.leftBehind);
        throw MediaWriteError(bridged.unwrittenMedia);
    }
    RPPResult result = writeRPPWithin(bridged.session, job, run);
    // The sound extracted from the videos is made before the project's media, which the writer counts.
    result.files.converted += bridged.madeFiles;
    result.warnings.insert(result.warnings.begin(), bridged.leftBehind.begin(), bridged.leftBehind.end());
    leaveToExit(std::move(bridged));
    return result;
}

}  // namespace quorvel
