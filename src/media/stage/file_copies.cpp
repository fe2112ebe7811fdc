/*
 * Copies the media that a session plays into its own folders and points the pool entries at the
 * copies; an entry whose copy fails keeps its original path. Videos are copied one after the other
 * in a single pass. Audio goes in three steps: names are claimed on one thread, the copies run in
 * parallel, and the results are reported once they have all ended. The steps share a list of
 * `AudioCopy` that points into the session's pool, so the pool entries must stay where they are
 * until the report is done.
 */
#include <fmt/core.h>

#include <atomic>
#include <memory>

#include "media/audio_info.hpp"
#include "media/stage/media_jobs.hpp"
#include "media/stage/pool_edits.hpp"
#include "media/stamping.hpp"
#include "model/media_types.hpp"
#include "platform/atomic_file.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel::RPPAudioPipeline {
namespace {

constexpr const char* videoCategory = reportCategories::videoCopy;

RPPPreflightReport::Subject subjectOf(const ZelPoolFile& video) { return {video.displayName(), {}, {}}; }

/// Whether a copy now lies at `destination`.
bool copyVideo(const ZelPoolFile& video, const std::string& destination, RPPPreflightReport& report) {
    // A copy that already lies there is neither written nor counted or reported again, yet the
    // entry is still pointed at it.
    if (isCopyOf(destination, video.path)) return true;
    const std::string fileName = lastPathComponent(video.path);
    try {
        copyFileAtomically(video.path, destination);
    } catch (const FileError& error) {
        // Only a failure to write counts as unwritten media; a source that cannot be read gets
        // just the warning.
        if (dynamic_cast<const WriteError*>(&error)) report.unwrittenMedia.push_back(error.what());
        report.addWarning(videoCategory, subjectOf(video),
                          fmt::format("Could not copy '{}' — {}. Linking original.", fileName, error.what()));
        return false;
    }
    ++report.mediaFiles.copied;
    report.addInfo(videoCategory, subjectOf(video),
                   fmt::format("'{}' → 'Video Files/{}'", fileName, lastPathComponent(destination)));
    return true;
}

/// A session knows a video file by its entry's name, so a copy under another name renames the entry.
void pointAtCopy(ZelPoolFile& video, const std::string& copy, ClipRedirections& redirections) {
    const std::string copyName = lastPathComponent(copy);
    if (copyName != lastPathComponent(video.path)) {
        // The redirection is built from a duplicate that still has the old path and the name shown
        // so far, so it must be added before the entry itself changes.
        ZelPoolFile named = video;
        named.name = video.displayName();
        redirections.add(named, copyName);
        video.name = copyName;
    }
    video.path = copy;
}

/// The name of a file's copy: its own, unless that does not name audio, as a download's does while it is under
/// way. Such a copy is named after what its header reads as, so that the session can play it.
std::string copyName(const std::string& path, const PTXAudioFileInfo& info) {
    std::string name = lastPathComponent(path);
    if (isAudioPath(name)) return name;
    // With a WAV header, "take.wav.part" becomes "take.wav", since its stem already names audio,
    // while "take.part" becomes "take.wav" only by the added extension. A header without a format
    // tag gives "take.aif".
    const std::string stem = hasExtension(name) ? fileStem(name) : name;
    return isAudioPath(stem) ? stem : stem + (info.formatTag ? ".wav" : ".aif");
}

}  // namespace

// Runs on several threads at once, so it touches only its own `copy` and that copy's pool file. A
// failure is stored for `reportAudioCopies` and leaves the pool file as it was.
void runAudioCopy(AudioCopy& copy) {
    ZelPoolFile& file = *copy.file;
    try {
        copy.wasWritten = copyStamped(file.path, copy.destination);
    } catch (const FileError& error) {
        copy.failure = error.what();
        copy.isUnwritten = dynamic_cast<const WriteError*>(&error) != nullptr;
        return;
    }
    // Compared before the path is replaced, as afterwards both names would be the same.
    if (lastPathComponent(copy.destination) != lastPathComponent(file.path)) file.name = file.displayName();
    file.path = copy.destination;
    file.isOurOwnFile = true;
    file.isStamped = true;
    // Read again from the copy, so that the entry describes the file it now points at.
    file.audioInfo = tryReadAudioInfo(file.path);
}

void copyVideoFiles(PTXSessionSpec& spec, MediaFolder& videoFolder, RPPPreflightReport& report,
                    const FileTally& tally) {
    ClipRedirections redirections;
    std::optional<std::string> failure;
    size_t uncopied = 0;
    for (ZelPoolFile& video : spec.poolFiles) {
        if (!video.isVideo()) continue;
        if (!fileExists(video.path)) {
            if (!failure) {
                report.addWarning(videoCategory, subjectOf(video),
                                  fmt::format("Source not found at '{}'. Skipped.", video.path));
            }
            continue;
        }
        // Checked before the folder is made, so that a session whose videos all lie there already
        // creates nothing.
        if (videoFolder.holds(video.path)) continue;
        if (!failure) failure = videoFolder.tryCreate();
        // After the first failure the folder is not tried again: the remaining videos are only
        // counted, for one warning after the loop.
        if (failure) {
            ++uncopied;
            continue;
        }
        const std::string destination =
            videoFolder.claimPath(video.path, [&](const std::string& path) { return isCopyOf(path, video.path); });
        if (copyVideo(video, destination, report)) pointAtCopy(video, destination, redirections);
        tally.made("Copying video files");
    }
    if (failure) {
        report.addUnwritten(*failure, uncopied);
        report.addWarning(videoCategory, {}, *failure + ". Linking originals.");
    }
    redirections.applyTo(spec);
}

// Claims a destination for each file before any copy starts, so the threads never compete for a
// name. An empty `isLeftOut` leaves nothing out.
std::vector<AudioCopy> planAudioCopies(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                                       const std::function<bool(const ZelPoolFile&)>& isLeftOut) {
    std::vector<AudioCopy> copies;
    std::optional<std::string> failure;
    size_t uncopied = 0;
    for (ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() || audioFolder.holds(file.path) || !fileExists(file.path)) continue;
        if (isLeftOut && isLeftOut(file)) continue;
        // What no audio reader reads is no audio of the session's: the header probe said that it is linked as-is.
        const std::optional<PTXAudioFileInfo> info =
            file.audioInfo ? file.audioInfo.toOptional() : tryReadAudioInfo(file.path);
        // Nor is a file wider than the session enters, which it plays offline.
        if (!info || info->channels > mostSessionFileChannels) continue;
        // A folder that cannot be made fails every copy that was to go into it.
        if (!failure) failure = audioFolder.tryCreate();
        if (failure) {
            ++uncopied;
            continue;
        }
        const auto isOwn = [&](const std::string& path) { return isStampedCopyOf(path, file.path); };
        copies.push_back({&file, audioFolder.claimPath(copyName(file.path, *info), isOwn, lastPathComponent(file.path)),
                          std::nullopt});
    }
    // All or nothing: if the folder fails at the first of three files, `uncopied` ends at 3 and no
    // copy is returned.
    if (!failure) return copies;
    report.addUnwritten(*failure, uncopied);
    report.addEntry(RPPPreflightReport::Entry::Severity::error, "Audio output", {},
                    *failure + ". Skipping standalone copy.");
    return {};
}

// Must run after every copy has ended, as it changes the shared report without a lock. The path it
// names is still the source's, because a failed copy never replaced it.
void reportAudioCopies(const std::vector<AudioCopy>& copies, RPPPreflightReport& report, UnwrittenFiles& unwritten) {
    for (const AudioCopy& copy : copies) {
        if (copy.wasWritten) ++report.mediaFiles.copied;
        if (!copy.failure) continue;
        if (copy.isUnwritten) {
            report.unwrittenMedia.push_back(*copy.failure);
            unwritten.insert(copy.file);
        }
        report.addWarning(reportCategories::audioCopy, {},
                          fmt::format("Could not copy '{}' into Audio Files/ — {}. Linking original path.",
                                      lastPathComponent(copy.file->path), *copy.failure));
    }
}

void copyAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report, const FileTally& tally,
                    const UnwrittenFiles& unwritten) {
    std::vector<AudioCopy> copies =
        planAudioCopies(spec, audioFolder, report, [&](const ZelPoolFile& file) { return unwritten.contains(&file); });
    parallelFor(copies.size(), [&](size_t i) {
        runAudioCopy(copies[i]);
        tally.made("Copying audio files");
    });
    UnwrittenFiles failed;
    reportAudioCopies(copies, report, failed);
}

}  // namespace quorvel::RPPAudioPipeline
