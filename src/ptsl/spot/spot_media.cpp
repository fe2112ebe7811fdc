/*
 * Finds the pool files that Pro Tools could not take as they stand and replaces them with WAV
 * copies at the session's rate. The test looks at the extension first and opens the file only when
 * the name alone does not settle it. Conversion then goes through the pool in order and edits the
 * spec in place, so the caller must import the spec it passed in. The target folder is wiped at
 * the start of each run, so it must hold nothing else, and the copies last only until the next run
 * with that folder.
 */
#include "ptsl/spot/spot_media.hpp"

#include <fmt/core.h>

#include "media/audio_info.hpp"
#include "media/transcode.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

// Sources from different folders may share a stem: with "kick.wav" already written, the next one
// becomes "kick 2.wav", then "kick 3.wav".
std::string freeDestination(const std::string& folder, const std::string& stem) {
    std::string path = joinPath(folder, stem + ".wav");
    for (int number = 2; fileExists(path); ++number) {
        path = joinPath(folder, fmt::format("{} {}.wav", stem, number));
    }
    return path;
}

}  // namespace

bool isSpotReadyExtension(std::string_view extension) {
    return extension == "wav" || extension == "aif" || extension == "aiff" || extension == "bwf";
}

bool needsConversion(const std::string& path, int64_t sampleRate) {
    const std::string extension = lowercaseExtension(path);
    if (extension.empty()) return false;
    if (!isSpotReadyExtension(extension)) return true;
    if (!fileExists(path)) return false;
    // Compressed samples under a name that Pro Tools imports are converted as other formats are.
    const auto info = tryReadAudioInfo(path);
    return info ? info->sampleRate != sampleRate : AudioTranscode::isAudioForFFmpegOnly(path);
}

MediaConversion convertIncompatibleMedia(PTXSessionSpec& spec, const std::string& folder) {
    const int64_t rate = spec.sampleRate > 0 ? spec.sampleRate : defaultSampleRate;
    removeAll(folder);

    MediaConversion result;
    bool created = false;
    for (ZelPoolFile& file : spec.poolFiles) {
        // The test answers true for a missing file named "a.mp3", so existence is asked first; a
        // missing file keeps its path and is not counted as a failure.
        if (!fileExists(file.path) || !needsConversion(file.path, rate)) continue;
        // Pro Tools would read such a file at the session's rate, at the wrong speed.
        const bool wrongRate =
            isSpotReadyExtension(lowercaseExtension(file.path)) && tryReadAudioInfo(file.path).has_value();
        if (!created) {
            try {
                createDirectories(folder);
            } catch (const FileError&) {
                // Shows as the failed conversions that follow.
            }
            created = true;
        }
        const std::string destination = freeDestination(folder, fileStem(file.path));
        try {
            AudioTranscode::transcode(file.path, destination, rate);
        } catch (const Error& error) {
            result.failedNames.push_back(lastPathComponent(file.path));
            result.failures.push_back(fmt::format("{} (it does not decode: {})", file.path, error.what()));
            if (wrongRate) result.wrongRateNames.push_back(lastPathComponent(file.path));
            continue;
        }
        file.path = destination;
        // The stored info described the source, not the copy the path now names.
        file.audioInfo.reset();
        file.isOurOwnFile = true;
        ++result.count;
        result.files.push_back(destination);
    }
    return result;
}

}  // namespace quorvel::ptsl::spot::SpotMode
