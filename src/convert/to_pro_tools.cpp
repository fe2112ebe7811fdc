#include "convert/to_pro_tools.hpp"

#include <fmt/core.h>

#include <unordered_set>

#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "media/audio_pipeline.hpp"
#include "model/bridge.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "ptx/write/pool/audio_pool.hpp"
#include "ptx/write/session_builder.hpp"
#include "ptx/write/timeline/markers.hpp"
#include "ptx/write/tracks/track_plan.hpp"
#include "rpp/map/session.hpp"
#include "rpp/read/media_path.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {

void PTXJob::useStoredFolderNames(const Settings& settings) {
    audioFolderName = ptAudioFolderSetting.valueIn(settings);
    videoFolderName = ptVideoFolderSetting.valueIn(settings);
}

StandaloneConflictError::StandaloneConflictError(const std::vector<std::string>& names)
    : ListedError("Conflicting files: " + RPPAudioPipeline::abridgedList(names),
                  fmt::format("Conflicting files ({}):", names.size()), names) {}

void reportPluginsLeftBehind(const ZelSession& session, RPPPreflightReport& report) {
    const auto report_ = [&](const std::optional<SharedText>& owner, const std::vector<ZelInsert>& inserts) {
        if (inserts.empty()) return;
        report.addWarning(
            "Plug-ins", {owner},
            fmt::format("{} not carried — a written Pro Tools session holds none: {}",
                        counted(inserts.size(), "plug-in"),
                        joined(mapped(inserts, [](const ZelInsert& insert) { return insert.name; }), ", ")));
    };
    // The audio of a track that plays MIDI lies on tracks made beside it that keep its plug-ins: they are named once,
    // at the track they came from.
    const ZelTrack* named = nullptr;
    for (const ZelTrack& track : session.tracks) {
        if (track.extras->inserts.empty()) continue;  // Before its name is copied for a warning that it would not give.
        const bool besideNamed =
            named && track.extras->besideTrack &&
            (*track.extras->besideTrack == named->name || track.extras->besideTrack == named->extras->besideTrack);
        if (besideNamed && track.extras->inserts == named->extras->inserts) continue;
        report_(track.name, track.extras->inserts);
        named = &track;
    }
    report_(std::nullopt, session.masterInserts);
}

void refuseClipsWithoutFile(const PTXSessionSpec& spec) {
    // A clip that plays a file of the pool of either kind, such as a video file on an audio track, is the writer's to
    // warn of, as it is on every other road.
    const ptx::write::PoolFiles files = mapped(spec.poolFiles, [](const ZelPoolFile& file) { return &file; });
    const ptx::write::PoolNames names = [&] {
        const WarningCapture capture;  // The writer warns of shared names itself.
        return ptx::write::PoolNames(files);
    }();
    const auto check = [&](const PTXTrackSpec& track, const std::vector<PTXClipSpec>& clips) {
        for (const PTXClipSpec& clip : clips) {
            if (clip.sourceFile.empty() || ptx::write::findSource(names, clip.sourceFile)) continue;
            throw Error(fmt::format("Clip '{}' on track '{}' plays '{}', which is not in the file's pool",
                                    clip.name.value_or(clip.sourceFile), track.name, clip.sourceFile));
        }
    };
    for (const PTXTrackSpec& track : spec.tracks) {
        if (track.type != ZelTrackKind::audio) continue;
        check(track, track.clips);
        for (const PTXPlaylistSpec& playlist : track.playlists) check(track, playlist.clips);
    }
}

namespace {

PTXSessionSpec specOf(ZelPooledSession&& session, RPPPreflightReport& report) {
    reportPluginsLeftBehind(session, report);
    return makePTXSessionSpec(std::move(session));
}

}  // namespace

bool relinkTakes(rpp::read::RPPProject& project, const std::map<std::string, std::string>& pathsByFileName,
                 const std::optional<std::string>& projectFolder) {
    if (pathsByFileName.empty()) return false;
    const auto forEachTake = [&](const auto& use) {
        for (rpp::read::RPPTrack& track : project.tracks) {
            for (rpp::read::RPPItem& item : track.items) {
                use(static_cast<rpp::read::RPPTake&>(item));  // Its active take.
                std::ranges::for_each(item.takes, use);
            }
        }
    };
    // The files of each name that the map holds, where the project names them, each looked for once: whether it is
    // there, and whether any of its name is missing.
    struct FilesOfName {
        std::map<std::string, bool, std::less<>> isThere;  ///< By path.
        bool anyMissing = false;
    };
    std::map<std::string, FilesOfName, std::less<>> filesByName;
    forEachTake([&](const rpp::read::RPPTake& take) {
        if (take.file.empty()) return;
        std::string path = rpp::read::resolveMediaPath(take.file, projectFolder);
        std::string name = lastPathComponent(path);
        if (!pathsByFileName.contains(name)) return;
        FilesOfName& files = filesByName[std::move(name)];
        const auto [place, isNew] = files.isThere.try_emplace(std::move(path), false);
        if (!isNew) return;
        place->second = isRegularFile(place->first);
        files.anyMissing |= !place->second;
    });
    // A relink by name that several files carry is meant for those of them that are missing: a file that is there
    // plays as it is. Where none of them is missing, each is pointed at the new path, as a single file is.
    bool changed = false;
    forEachTake([&](rpp::read::RPPTake& take) {
        if (take.file.empty()) return;
        const std::string path = rpp::read::resolveMediaPath(take.file, projectFolder);
        const std::string name = lastPathComponent(path);
        const FilesOfName* files = findValue(filesByName, name);
        if (!files || (files->anyMissing && files->isThere.at(path))) return;
        take.file = absolutePath(pathsByFileName.at(name));
        changed = true;
    });
    return changed;
}

PTXSessionSpec mapProject(const rpp::read::RPPProject& project, const PTXJob& job, RPPPreflightReport& report) {
    // A relinked file is read where it now lies, as one beside the project would be: its channels shape the clips.
    if (!job.relinkMap.empty()) {
        rpp::read::RPPProject relinked = project;
        if (relinkTakes(relinked, job.relinkMap, folderOf(job.input)))
            return mapProject(std::move(relinked), job, report);
    }
    return specOf(rpp::map::makeSession(project, folderOf(job.input), job.trackData, report), report);
}

PTXSessionSpec mapProject(rpp::read::RPPProject&& project, const PTXJob& job, RPPPreflightReport& report) {
    // The text that the project was read from is freed by now: its pages go back before the session is made.
    releaseFreedMemory();
    relinkTakes(project, job.relinkMap, folderOf(job.input));
    ZelPooledSession session = rpp::map::makeSession(std::move(project), folderOf(job.input), job.trackData, report);
    project = rpp::read::RPPProject();
    PTXSessionSpec spec = specOf(std::move(session), report);
    // The hub's records, freed by now, were made on the threads that mapped its tracks, where the builder's records
    // would not take up their pages: those go back before the session is built.
    releaseFreedMemory();
    return spec;
}

void tellResamplingAsDone(RPPPreflightReport& report, const PTXSessionSpec& spec) {
    constexpr std::string_view named = "File '";
    constexpr std::string_view foreseen = " — will be resampled to ";
    constexpr std::string_view when = " on convert.";
    // A file that the stage resampled is played from its copy, under another name; one that it could not is played
    // as it is, which the stage names.
    std::unordered_set<std::string> notResampled;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (file.audioInfo && file.audioInfo->sampleRate > 0 && file.audioInfo->sampleRate != spec.sampleRate) {
            notResampled.insert(lastPathComponent(file.path));
        }
    }
    for (RPPPreflightReport::Entry& entry : report.entries) {
        std::string& line = entry.message;
        const size_t at = line.find(foreseen);
        if (entry.category != "Sample rate" || at == std::string::npos || !line.starts_with(named) ||
            !line.ends_with(when)) {
            continue;
        }
        const size_t nameEnd = line.rfind("' is ", at);
        const bool isResampled =
            nameEnd == std::string::npos || !notResampled.contains(line.substr(named.size(), nameEnd - named.size()));
        line.replace(line.size() - when.size(), when.size(), ".");
        line.replace(at, foreseen.size(), isResampled ? " — was resampled to " : " — could not be resampled to ");
    }
}

size_t writePTXFromSpec(PTXSessionSpec spec, const PTXJob& job, RPPPreflightReport& report,
                        const PTXProgress& progress) {
    ptx::write::checkTrackLimits(spec.tracks);
    ptx::write::checkMarkerLimit(spec.markers);
    checkFolderName(job.audioFolderName, "audio");
    checkFolderName(job.videoFolderName, "video");
    refuseToReplaceInput(job.input, job.output);
    refuseOutputOfAnotherKind(job.output, "ptx");
    const std::string folder = folderOf(job.output);
    if (job.standalone) {
        const auto conflicts = RPPAudioPipeline::conflictingPoolFiles(spec, folder, job.audioFolderName);
        if (!conflicts.empty()) throw StandaloneConflictError(conflicts);
    }

    // The media that this run writes stay only if its session is written too.
    RunOutput run(folder);
    removeAbandonedFiles(folder, {job.audioFolderName, job.videoFolderName});
    if (progress.willPrepareMedia) progress.willPrepareMedia();
    RPPAudioPipeline::materializeAudio(
        spec, {folder, job.standalone, job.copyVideo, job.audioFolderName, job.videoFolderName, progress.media},
        report);
    RPPAudioPipeline::probeMediaAndExpandLoops(spec, report);
    if (!report.unwrittenMedia.empty()) throw MediaWriteError(report.unwrittenMedia);
    tellResamplingAsDone(report, spec);

    if (progress.willBuild) progress.willBuild(spec);
    // What was read and the records made from it are freed by now. Their pages are kept for the builder's records,
    // which would otherwise have the system fill fresh ones; a large image gives back what is left before it grows.
    ptx::write::BuiltSession session = reportingWarnings(report, [&] {
        return ptx::write::PTXSessionBuilder::build(std::move(spec), folder, absolutePath(job.output));
    });

    // What the build freed goes back to the system before the file is written: where a first touch of memory is
    // costly, the system fills the file's pages sooner from what it was just given back.
    releaseFreedMemory();
    if (progress.willWrite) progress.willWrite(session.image.size());
    Bytes file = ptx::write::xorScramble(std::move(session.image), session.seed);
    const size_t size = file.size();
    writeOutputFile(job.output, std::move(file), run);
    return size;
}

}  // namespace quorvel
