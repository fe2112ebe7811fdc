#include "rpp/map/source_files.hpp"

#include <algorithm>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/tools.hpp"
#include "model/channel_format.hpp"
#include "platform/files.hpp"
#include "rpp/read/media_path.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {
namespace {

int64_t channelsAfterMode(int64_t channels, int64_t mode) {
    const auto pick = channelPickOfMode(mode);
    return pick ? std::min(channels, pick->count) : channels;
}

}  // namespace

SourceFiles::SourceFiles(std::optional<std::string> projectFolder, RPPPreflightReport& report)
    : projectFolder_(std::move(projectFolder)), report_(report) {}

const SourceFile& SourceFiles::of(const RPPTake& take) {
    const SourceFile*& known = bySpelling_[take.file];
    if (!known) {
        std::string path = pathOf(take);
        const auto [entry, isNew] = byPath_.try_emplace(standardizedPath(path));
        if (isNew) entry->second = examine(std::move(path));
        known = &entry->second;
    }
    return *known;
}

std::string SourceFiles::pathOf(const RPPTake& take) const { return resolveMediaPath(take.file, projectFolder_); }

std::optional<int64_t> SourceFiles::effectiveChannelCount(const RPPTake& take) {
    const auto channels = take.file.empty() ? std::nullopt : of(take).channels;
    if (!channels) return std::nullopt;
    return channelsAfterMode(*channels, take.channelMode);
}

SourceFile SourceFiles::examine(std::string path) {
    SourceFile file{std::move(path)};
    if (!isRegularFile(file.path)) return file;
    if (const auto header = tryReadAudioInfo(file.path)) {
        file.headerSampleRate = header->sampleRate;
        file.channels = header->channels;
    } else if (const auto probed = probeAudioFormat(file.path)) {
        file.channels = probed->channels;
    } else if (!reportedMissingTool_ && !isFFprobeInstalled()) {
        reportedMissingTool_ = true;
        report_.addWarning("Audio probe", {},
                           "ffprobe was not found, so only WAV and AIFF files tell their channel count — other "
                           "tracks take their format from the project. Install ffmpeg.");
    }
    return file;
}

}  // namespace quorvel::rpp::map
