#include "media/audio_pipeline.hpp"

#include <fmt/core.h>

#include <functional>

#include "media/audio_info.hpp"
#include "media/stage/media_jobs.hpp"
#include "media/transcode.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::RPPAudioPipeline {
namespace {

/// These go through the transcoder whatever their headers say.
constexpr std::string_view quietProbeExtensions[] = {"mp3", "flac", "ogg", "m4a", "wv"};

/// Counts the files among the offline files and, where there are any, warns of them under `category`, naming each:
/// `text` says it of their number and the list of their names.
void warnOfOfflineFiles(RPPPreflightReport& report, const std::string& category, std::vector<std::string> names,
                        const std::function<std::string(size_t, const std::string&)>& text) {
    report.mediaFiles.offline += names.size();
    if (names.empty()) return;
    report.addWarning(category, {}, text(names.size(), abridgedList(names)));
    report.listNames(std::move(names));
}

/// A file whose header no reader reads, and that the transcoder will not take either, such as a text under an audio
/// name, is warned of on its own and then among all such files: its clips stay offline, as a missing file's do, and it
/// is counted among the offline files. A bundle does not take it in; a linked session links it where it lies.
void readHeaders(PTXSessionSpec& spec, const MediaOptions& options, RPPPreflightReport& report, OfflineFiles& offline) {
    std::vector<std::string> unreadable;
    for (ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo()) continue;
        if (auto warning = cutShortWarning(file.path)) report.addWarning("Audio probe", {}, std::move(*warning));
        try {
            file.audioInfo = readAudioInfo(file.path);
            // The session's writer names a file wider than it enters, which it plays offline.
            if (file.audioInfo->channels > mostSessionFileChannels) {
                ++report.mediaFiles.offline;
                offline.insert(&file);
            }
        } catch (const PTXPoolError& error) {
            if (!fileExists(file.path) || isOneOf(lowercaseExtension(file.path), quietProbeExtensions) ||
                AudioTranscode::isAudioForFFmpegOnly(file.path)) {
                continue;
            }
            const std::string outcome =
                options.standalone ? fmt::format("Not copied into {}/", options.audioFolderName) : "Linking as-is";
            report.addWarning("Audio probe", {},
                              fmt::format("Could not read header of '{}' — {}. {}.", lastPathComponent(file.path),
                                          error.what(), outcome));
            unreadable.push_back(lastPathComponent(file.path));
            offline.insert(&file);
        }
    }
    warnOfOfflineFiles(report, "Unreadable audio", std::move(unreadable), [](size_t count, const std::string& list) {
        return fmt::format(
            "{} {} no audio that can be read — their clips stay in the session, offline under their "
            "names, until each is replaced by its audio: {}",
            counted(count, "file"), count == 1 ? "holds" : "hold", list);
    });
}

/// A name compared as the folder's names are, at least: in any case, and every byte beyond ASCII alike, so that two
/// names that may count as one there count as one here.
std::string looseName(std::string_view name) {
    std::string loose;
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        loose += byte >= 0x80 ? '?' : static_cast<char>(std::tolower(byte));
    }
    return loose;
}

/// Whether no copy could want a name that a conversion may take, "x_pt.wav", "x_sr48.wav" or one numbered after
/// them: then the copies can claim their names before the conversions do, and each file gets the name it would get
/// after them.
bool copiesAndConversionsNameApart(const PTXSessionSpec& spec, const std::vector<std::string>& convertedStems) {
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() || needsConversion(file, spec.sampleRate)) continue;
        const std::string name = looseName(lastPathComponent(file.path));
        for (const std::string& stem : convertedStems) {
            if (name.starts_with(stem)) return false;
        }
    }
    return true;
}

/// Converts what must be converted and, for a standalone session, copies the rest beside the conversions where the
/// names allow it, else after them.
void convertAndCopyAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, bool standalone,
                              RPPPreflightReport& report, const FileTally& tally, UnwrittenFiles& unwritten,
                              OfflineFiles& offline) {
    std::vector<std::string> convertedStems;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (needsConversion(file, spec.sampleRate)) convertedStems.push_back(looseName(fileStem(file.path)) + "_");
    }
    const bool copiesBeside = standalone && !convertedStems.empty() &&
                              copiesAndConversionsNameApart(spec, convertedStems) && !audioFolder.tryCreate();
    if (!copiesBeside) {
        // Where the folder cannot be made, the copies are counted among what could not be written as well.
        convertAudioFiles(spec, audioFolder, report, {}, tally, unwritten, offline);
        if (standalone) copyAudioFiles(spec, audioFolder, report, tally, unwritten);
        return;
    }
    const int64_t sampleRate = spec.sampleRate;
    std::vector<AudioCopy> copies = planAudioCopies(
        spec, audioFolder, report, [&](const ZelPoolFile& file) { return needsConversion(file, sampleRate); });
    const bool isConverted =
        convertAudioFiles(spec, audioFolder, report, {copies.size(), [&](size_t i) { runAudioCopy(copies[i]); }}, tally,
                          unwritten, offline);
    reportAudioCopies(copies, report, unwritten);
    // What failed to convert is copied as it is, as it would be after the conversions; a copy that failed beside them
    // is not made again.
    for (const AudioCopy& copy : copies) {
        if (copy.failure) unwritten.insert(copy.file);
    }
    if (isConverted) copyAudioFiles(spec, audioFolder, report, tally, unwritten);
}

/// The audio files that the conversions and copies will make once the merges are done, as far as the pool tells
/// before: each file that the merges leave is converted when it must be, and in a bundle copied otherwise; a merged
/// file, made in the audio folder, is converted when its sources are at another rate.
size_t foreseenAudioFiles(const PTXSessionSpec& spec, const ForeseenMerges& merges, bool standalone) {
    const auto needsConverting = [&](const ZelPoolFile& file) {
        ZelPoolFile read = file;
        if (!read.audioInfo) read.audioInfo = tryReadAudioInfo(file.path);
        return needsConversion(read, spec.sampleRate);
    };
    size_t files = 0;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() || merges.members.contains(&file) || !fileExists(file.path)) continue;
        if (standalone || needsConverting(file)) ++files;
    }
    for (const ZelPoolFile* first : merges.firsts) {
        if (needsConverting(*first)) ++files;
    }
    return files;
}

/// The places in the pool of the audio files that are on disk.
std::vector<size_t> presentAudioFiles(const PTXSessionSpec& spec) {
    std::vector<size_t> present;
    for (size_t i = 0; i < spec.poolFiles.size(); ++i) {
        if (!spec.poolFiles[i].isVideo() && fileExists(spec.poolFiles[i].path)) present.push_back(i);
    }
    return present;
}

/// A file that was on disk when the offline files were counted, but that went while the run worked, is neither copied
/// nor converted, and the session links it where it is no more: it is named and counted among the offline files,
/// unless the run has counted it there already.
void reportFilesGoneSince(const PTXSessionSpec& spec, const std::vector<size_t>& present, const OfflineFiles& offline,
                          RPPPreflightReport& report) {
    std::vector<std::string> names;
    for (const size_t i : present) {
        const ZelPoolFile& file = spec.poolFiles[i];
        if (!offline.contains(&file) && !fileExists(file.path)) names.push_back(lastPathComponent(file.path));
    }
    warnOfOfflineFiles(report, "Offline audio", std::move(names), [](size_t count, const std::string& list) {
        return fmt::format(
            "{} went from the disk while the run worked — {} stay in the session, offline under {}, "
            "until each is put back: {}",
            counted(count, "file"), count == 1 ? "its clips" : "their clips", count == 1 ? "its name" : "their names",
            list);
    });
}

}  // namespace

void reportOfflineFiles(const PTXSessionSpec& spec, RPPPreflightReport& report) {
    std::vector<std::string> names;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (!file.isVideo() && !fileExists(file.path)) names.push_back(lastPathComponent(file.path));
    }
    report.mediaFiles.offline += names.size();
    if (names.empty()) return;
    report.addInfo("Offline audio", {},
                   fmt::format("{} {} not on disk — Pro Tools will link {} by filename only (no Avid ID "
                               "match). Place the files into the session's Audio Files folder before opening the PTX "
                               "so PT can find them: {}",
                               counted(names.size(), "file"), isOrAre(names.size()), names.size() == 1 ? "it" : "them",
                               abridgedList(names)));
    report.listNames(std::move(names));
}

void reportOfflineVideo(const PTXSessionSpec& spec, RPPPreflightReport& report) {
    std::vector<std::string> names;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() && !fileExists(file.path)) names.push_back(lastPathComponent(file.path));
    }
    report.mediaFiles.offline += names.size();
    if (names.empty()) return;
    report.addInfo("Offline video", {},
                   fmt::format("{} {} not on disk — their clips will be offline in Pro Tools until the "
                               "files are relinked: {}",
                               counted(names.size(), "video file"), isOrAre(names.size()), abridgedList(names)));
    report.listNames(std::move(names));
}

std::vector<std::string> conflictingPoolFiles(const PTXSessionSpec& spec, const std::string& outputDirectory,
                                              const std::string& audioFolderName) {
    const std::string audioFolder = joinPath(outputDirectory, audioFolderName);
    std::vector<std::string> names;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (!file.isVideo() && liesInFolder(file.path, audioFolder)) names.push_back(file.displayName());
    }
    return names;
}

std::string abridgedList(const std::vector<std::string>& names) {
    constexpr size_t shown = 3;
    if (names.size() <= shown) return joined(names, ", ");
    return fmt::format("{} (and {} more)", joined(std::span(names).first(shown), ", "), names.size() - shown);
}

void materializeAudio(PTXSessionSpec& spec, const MediaOptions& options, RPPPreflightReport& report) {
    // Only what this stage writes is the run's own, which the session's writer may stamp in place: a file that it is
    // handed is the user's, whatever an interchange file says of it, and is never written.
    for (ZelPoolFile& file : spec.poolFiles) file.isOurOwnFile = false;
    // One bar counts every file that the stage makes, out of a total foreseen before the first is made; each part
    // settles its share when it is done. Nothing is foreseen for a run that shows no bar.
    const FileTally tally(options.progress);
    size_t videos = 0;
    ForeseenMerges merges;
    size_t audio = 0;
    if (options.progress) {
        for (const ZelPoolFile& file : spec.poolFiles) {
            if (options.copyVideo && file.isVideo() && fileExists(file.path)) ++videos;
        }
        merges = foreseeMerges(spec);
        audio = foreseenAudioFiles(spec, merges, options.standalone);
    }
    tally.foresee(videos + merges.firsts.size() + audio);
    const auto settling = [&](size_t foreseen, const auto& part) {
        const size_t before = tally.madeCount();
        part();
        tally.settle(foreseen, tally.madeCount() - before);
    };

    const auto folderNamed = [&](const std::string& name) {
        MediaFolder folder(options.outputDirectory, name, spec);
        folder.leaveNamesTakenBesideToTheReport();
        return folder;
    };
    const auto reportNamesTakenBeside = [&](const MediaFolder& folder, const char* category) {
        for (const MediaFolder::NameTakenBeside& name : folder.namesTakenBeside()) {
            report.addInfo(category, {}, folder.describe(name) + ".");
        }
    };
    if (options.copyVideo) {
        MediaFolder videoFolder = folderNamed(options.videoFolderName);
        settling(videos, [&] { copyVideoFiles(spec, videoFolder, report, tally); });
        reportNamesTakenBeside(videoFolder, reportCategories::videoCopy);
    }
    MediaFolder audioFolder = folderNamed(options.audioFolderName);
    // What the folder could not take is counted once and never tried again, under this name or another.
    UnwrittenFiles unwritten;
    settling(merges.firsts.size(), [&] { mergeSplitMonoGroups(spec, audioFolder, report, tally, unwritten); });
    reportOfflineFiles(spec, report);
    reportOfflineVideo(spec, report);
    const std::vector<size_t> present = presentAudioFiles(spec);
    OfflineFiles offline;
    readHeaders(spec, options, report, offline);
    settling(audio, [&] {
        convertAndCopyAudioFiles(spec, audioFolder, options.standalone, report, tally, unwritten, offline);
    });
    reportNamesTakenBeside(audioFolder, reportCategories::audioCopy);
    reportFilesGoneSince(spec, present, offline, report);
}

}  // namespace quorvel::RPPAudioPipeline
