#include "ptsl/spot/spot_media.hpp"

#include <fmt/core.h>

#include "media/audio_info.hpp"
#include "media/transcode.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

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

MediaConversion convertIncompatibleMedia(PTXSessionSpec& spec, const std::string& folder) {
    const int64_t rate = spec.sampleRate > 0 ? spec.sampleRate : defaultSampleRate;
    removeAll(folder);

    MediaConversion result;
    bool created = false;
    for (ZelPoolFile& file : spec.poolFiles) {
        const std::string extension = lowercaseExtension(file.path);
        if (extension.empty() || !fileExists(file.path)) continue;
        bool wrongRate = false;
        if (isSpotReadyExtension(extension)) {
            const auto info = tryReadAudioInfo(file.path);
            wrongRate = info && info->sampleRate != rate;
            // Compressed samples under a name that Pro Tools imports are converted as other formats are.
            if (info ? !wrongRate : !AudioTranscode::isAudioForFFmpegOnly(file.path)) continue;
        }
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
        file.audioInfo.reset();
        file.isOurOwnFile = true;
        ++result.count;
        result.files.push_back(destination);
    }
    return result;
}

}  // namespace quorvel::ptsl::spot::SpotMode
