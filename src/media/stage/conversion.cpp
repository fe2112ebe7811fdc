#include <fmt/core.h>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/stage/media_jobs.hpp"
#include "media/stage/pool_edits.hpp"
#include "media/transcode.hpp"
#include "media/wav_writer.hpp"
#include "platform/atomic_file.hpp"
#include "platform/run_files.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel::RPPAudioPipeline {
namespace {

constexpr const char* category = "Audio convert";
constexpr auto errorSeverity = RPPPreflightReport::Entry::Severity::error;

/// A file's final name says whether it was resampled, so it is transcoded under a temporary one, which a later run
/// removes if this one is killed.
struct Conversion {
    ZelPoolFile* file;
    std::string temporaryPath;
    AudioTranscode::TranscodeResult result;
    std::optional<std::string> failure;
    std::optional<std::string> unwritten;  ///< Why the folder could not take the file, where that was the failure.
    bool isStamped = false;
    bool isDoneBefore = false;  ///< An earlier run's conversion of the source as it is now lies in the folder.
};

void removeTemporary(const std::string& path) {
    if (isRegularFile(path)) removeAll(path);
    forgetTemporary(path);
}

}  // namespace

bool needsConversion(const ZelPoolFile& file, int64_t sampleRate) {
    if (file.isVideo() || !fileExists(file.path)) return false;
    const bool hasOtherRate = file.audioInfo && file.audioInfo->sampleRate != sampleRate;
    return hasOtherRate || AudioTranscode::hasTranscodedExtension(file.path) ||
           (!file.audioInfo && AudioTranscode::isAudioForFFmpegOnly(file.path));
}

namespace {

/// A file at another rate than the session's that is linked as it is plays at the session's rate.
std::string failureText(const ZelPoolFile& file, std::string_view reason, int64_t sampleRate) {
    const int64_t rate = file.audioInfo ? file.audioInfo->sampleRate : 0;
    const std::string speed =
        rate > 0 && rate != sampleRate
            ? fmt::format(", which the session plays {} and at another pitch", rate > sampleRate ? "slower" : "faster")
            : "";
    return fmt::format("transcode failed on '{}' — {}. Linking original{}.", lastPathComponent(file.path), reason,
                       speed);
}

/// The name that a converted file gets: it says whether the file was resampled.
std::string convertedName(const std::string& source, bool isResampled, int64_t sampleRate) {
    return fileStem(source) + (isResampled ? fmt::format("_sr{}", sampleRate / 1000) : "_pt") + ".wav";
}

/// What an error says of the hidden file that the conversion was written to, said of the file that the user will
/// look for: the one that it was to become.
std::string namingTheFile(const Conversion& conversion, const Error& error, const std::string& fileName) {
    std::string text = error.what();
    const std::string& hidden = conversion.temporaryPath;
    const std::string shown = joinPath(parentPath(hidden), fileName);
    for (size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + shown.size())) {
        text.replace(at, hidden.size(), shown);
    }
    return text;
}

void fail(Conversion& conversion, const Error& error, const std::string& fileName, int64_t sampleRate) {
    const std::string reason = namingTheFile(conversion, error, fileName);
    conversion.failure = failureText(*conversion.file, reason, sampleRate);
    if (dynamic_cast<const WriteError*>(&error)) conversion.unwritten = reason;
}

void transcode(Conversion& conversion, int64_t sampleRate) {
    try {
        conversion.result =
            AudioTranscode::transcode(conversion.file->path, conversion.temporaryPath, sampleRate, true);
    } catch (const Error& error) {
        // Whether it would have been resampled, as far as the headers tell before the conversion.
        const ZelPoolFile& file = *conversion.file;
        const auto probed = file.audioInfo ? std::nullopt : probeAudioFormat(file.path);
        const int64_t rate = file.audioInfo ? file.audioInfo->sampleRate : probed ? probed->sampleRate : 0;
        fail(conversion, error, convertedName(file.path, rate != sampleRate, sampleRate), sampleRate);
    }
}

std::optional<std::string> originOfConversion(const std::string& source, int64_t sampleRate) {
    return originOf({source}, fmt::format("transcode {}", sampleRate));
}

/// Whether an earlier run's conversion of the source as it is now lies under the name that this one would take, or a
/// name numbered after it: it is then used as it is, and nothing is converted, so that a run needs room only for what
/// it writes. What it holds is read from its header.
bool findDoneBefore(Conversion& conversion, const MediaFolder& folder, int64_t sampleRate) {
    const std::string& source = conversion.file->path;
    const auto origin = originOfConversion(source, sampleRate);
    if (!origin) return false;
    const AudioTranscode::TranscodeResult foreseen = AudioTranscode::foreseenTranscode(source, sampleRate);
    const std::string fileName = convertedName(source, foreseen.resampled, sampleRate);
    const std::string stem = withoutExtension(fileName);
    for (int64_t number = 1;; ++number) {
        const std::string path = folder.diskPath(
            number == 1 ? fileName : fmt::format("{}_{}{}", stem, number, fileName.substr(stem.size())));
        if (!isRegularFile(path)) return false;
        if (!isMadeFrom(path, origin)) continue;
        const auto info = tryReadAudioInfo(path);
        if (!info) return false;
        conversion.result = foreseen;
        conversion.result.bitsPerSample = info->bitDepth;
        conversion.result.isFloat = info->formatTag == 3 || (info->formatTag == 0xFFFE && foreseen.isFloat);
        conversion.result.overshoots = foreseen.resampled && conversion.result.isFloat && !foreseen.isFloat;
        conversion.isDoneBefore = true;
        return true;
    }
}

/// Gives the transcoded file its name and returns its path; empty when it sets the failure instead.
std::optional<std::string> place(Conversion& conversion, MediaFolder& folder, int64_t sampleRate) {
    const std::string& source = conversion.file->path;
    const std::string fileName = convertedName(source, conversion.result.resampled, sampleRate);
    if (isSameFile(joinPath(folder.path(), fileName), source)) {
        conversion.failure =
            fmt::format("Refusing to overwrite source file '{}' — choose a different output session directory.",
                        lastPathComponent(source));
        return std::nullopt;
    }
    // The note tells a later run that the file is what it would write, and any other run that it is not.
    const auto origin = originOfConversion(source, sampleRate);
    const auto isOwn = [&](const std::string& path) { return isMadeFrom(path, origin); };
    std::string destination = folder.claimPathAndPoolName(fileName, isOwn);
    if (isOwn(destination)) {
        removeTemporary(conversion.temporaryPath);
        return destination;
    }
    if (conversion.isDoneBefore) {
        // The earlier file has gone or changed since it was found: this run converts after all.
        conversion.temporaryPath = newTemporaryPath(folder.path());
        transcode(conversion, sampleRate);
        if (conversion.failure) return std::nullopt;
    }
    try {
        // Stamped under its final name before it has that name, in place; only a file that replaces another must be
        // on the disk before it does.
        conversion.isStamped =
            stampReservedIdentity(conversion.temporaryPath, lastPathComponent(destination), fileExists(destination));
        if (origin) recordOriginOf(conversion.temporaryPath, *origin);
        moveFile(conversion.temporaryPath, destination);
    } catch (const FileError& error) {
        fail(conversion, error, lastPathComponent(destination), sampleRate);
        return std::nullopt;
    }
    forgetAudioInfo(destination);
    return destination;
}

std::string successText(const Conversion& conversion, const std::string& destination, int64_t sampleRate) {
    const AudioTranscode::TranscodeResult& result = conversion.result;
    const std::string& source = conversion.file->path;
    const std::string format = result.isLossy      ? "32f, as a lossy decode may peak above full scale"
                               : result.overshoots ? "32f, as the resampled audio peaks above full scale"
                               : result.isFloat    ? "32f"
                                                   : fmt::format("{}-bit", result.bitsPerSample);
    const std::string transcoded = fmt::format("transcoded {} → wav", lowercaseExtension(source));
    const std::string detail = result.resampled
                                   ? fmt::format("resampled →{} Hz + {} ({})", sampleRate, transcoded, format)
                                   : fmt::format("{} ({}, native SR/depth kept)", transcoded, format);
    return fmt::format("'{}' → 'Audio Files/{}' ({})", lastPathComponent(source), lastPathComponent(destination),
                       detail);
}

void pointAtConverted(const Conversion& conversion, const std::string& destination, int64_t sampleRate,
                      ClipRedirections& redirections) {
    ZelPoolFile& file = *conversion.file;
    // A loop of the file repeats at the source's length, which the copy rounds to a whole sample.
    if (conversion.result.resampled && file.audioInfo && file.audioInfo->sampleRate > 0) {
        file.exactLength = static_cast<double>(file.audioInfo->frameCount) * static_cast<double>(sampleRate) /
                           static_cast<double>(file.audioInfo->sampleRate);
    }
    redirections.add(file, fileStem(destination));
    file.path = destination;
    file.name = fileStem(destination);
    file.isOurOwnFile = true;
    file.isStamped = conversion.isStamped;
}

}  // namespace

bool convertAudioFiles(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                       const WorkBeside& beside, const FileTally& tally, UnwrittenFiles& unwritten,
                       OfflineFiles& offline) {
    std::vector<Conversion> conversions;
    for (ZelPoolFile& file : spec.poolFiles) {
        if (needsConversion(file, spec.sampleRate)) conversions.push_back({&file});
    }
    if (conversions.empty()) {
        parallelFor(beside.count, [&](size_t i) {
            beside.run(i);
            tally.made("Copying audio files");
        });
        return true;
    }
    if (const auto failure = audioFolder.tryCreate()) {
        report.addUnwritten(*failure, conversions.size() + beside.count);
        for (const Conversion& conversion : conversions) unwritten.insert(conversion.file);
        report.addEntry(errorSeverity, "Audio output", {}, *failure + ". Skipping resample.");
        return false;
    }
    for (Conversion& conversion : conversions) {
        if (!findDoneBefore(conversion, audioFolder, spec.sampleRate)) {
            conversion.temporaryPath = newTemporaryPath(audioFolder.path());
        }
    }
    if (!isFFprobeInstalled()) {
        report.addWarning(category, {},
                          "ffprobe is not installed — compressed files are converted as 24-bit, and those whose "
                          "extension names a lossy format as 32-bit float.");
    }

    // The conversions take longest, so they start first; the work beside them fills the threads that they leave.
    const std::string_view doing = beside.count > 0 ? "Converting and copying audio files" : "Converting audio files";
    parallelFor(conversions.size() + beside.count, [&](size_t i) {
        if (i < conversions.size()) {
            if (!conversions[i].isDoneBefore) transcode(conversions[i], spec.sampleRate);
        } else {
            beside.run(i - conversions.size());
        }
        tally.made(doing);
    });
    ClipRedirections redirections;
    for (Conversion& conversion : conversions) {
        const auto destination = conversion.failure ? std::nullopt : place(conversion, audioFolder, spec.sampleRate);
        if (destination) {
            if (!conversion.isDoneBefore) ++report.mediaFiles.converted;
            report.addInfo(category, {}, successText(conversion, *destination, spec.sampleRate));
            pointAtConverted(conversion, *destination, spec.sampleRate, redirections);
        } else {
            removeTemporary(conversion.temporaryPath);
            if (conversion.unwritten) {
                report.unwrittenMedia.push_back(*conversion.unwritten);
                unwritten.insert(conversion.file);
            } else if (!conversion.file->audioInfo) {
                // Linked as it is, a file that no header here reads and that no decoder took plays nothing in the
                // session: it is offline, as a file that holds no audio is.
                ++report.mediaFiles.offline;
                offline.insert(conversion.file);
            }
            report.addEntry(errorSeverity, category, {}, *conversion.failure);
        }
    }
    redirections.applyTo(spec);
    return true;
}

}  // namespace quorvel::RPPAudioPipeline
