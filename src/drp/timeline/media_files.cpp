#include "drp/timeline/media_files.hpp"

#include <algorithm>

#include "drp/timeline/camera_audio.hpp"
#include "media/output_names.hpp"
#include "media/wav_info.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel::drp {
namespace {

/// The file that a video's sound is read from: the pool's, or where a clip finds it once it has moved.
std::string soundSourceOf(const DrpCameraExtraction& video) {
    const auto found = std::ranges::find_if(video.clipFilePaths, fileExists);
    return fileExists(video.videoFilePath) || found == video.clipFilePaths.end() ? video.videoFilePath : *found;
}

/// By video path, where its sound goes. Every video of the pool has its say, used or not, so that a video keeps its
/// name when the edit changes and the next run finds the right file.
std::unordered_map<std::string, std::string> cameraAudioPaths(const DrpProject& project,
                                                              const std::string& audioFolder) {
    const DrpMediaPool& pool = project.mediaPool;
    std::unordered_map<std::string, std::string> sources;
    for (const DrpCameraExtraction& video : project.cameraExtractions) {
        sources.try_emplace(video.videoFilePath, soundSourceOf(video));
    }
    OutputNames names(audioFolder);
    for (const DrpMpAudioItem& audio : pool.audioItems) names.protect(audio.mediaFilePath);
    std::unordered_map<std::string, std::string> paths;
    for (const DrpMpVideoItem& video : pool.videoItems) {
        const auto [entry, isNew] = paths.try_emplace(video.mediaFilePath);
        if (!isNew) continue;
        // An earlier run's sound of the video as it is now is used again; any other file keeps its name.
        const std::string* source = findValue(sources, video.mediaFilePath);
        const auto origin = cameraSoundOrigin(source ? *source : video.mediaFilePath);
        const auto isOwn = [&](const std::string& path) { return isMadeFrom(path, origin); };
        entry->second = joinPath(audioFolder, names.claim(fileStem(video.mediaFilePath) + "_camera.wav", {}, isOwn));
    }
    return paths;
}

}  // namespace

MediaFiles::MediaFiles(const DrpMediaPool& pool) : pool_(pool) {
    for (const DrpMpAudioItem& item : pool.audioItems) nameOf(item.mediaFilePath);
    for (const DrpMpVideoItem& item : pool.videoItems) nameOf(item.mediaFilePath);
}

void MediaFiles::extractCameraSound(DrpProject& project, const std::string& audioFolder,
                                    const ProgressCallback& progress) {
    if (project.cameraExtractions.empty()) return;
    progress(fmt::format("Extracting camera audio from {} video(s)...", project.cameraExtractions.size()));

    const auto wavPaths = cameraAudioPaths(project, absolutePath(audioFolder));
    for (const DrpCameraExtraction& video : project.cameraExtractions) {
        const std::string videoPath = soundSourceOf(video);
        if (video.channelCount <= 0) {
            project.warn("camera extract: no DrpCameraExtraction record for video " + video.videoMpDbId);
        } else if (!fileExists(videoPath)) {
            project.warn("camera extract: video file not found at " + video.videoFilePath);
        } else {
            createDirectories(audioFolder);  // Only once there is sound to put in it.
            try {
                if (extractCameraAudio(videoPath, wavPaths.at(video.videoFilePath))) ++madeFiles_;
                const std::string& wavPath = wavPaths.at(video.videoFilePath);
                // Tracks play the channels that came out, whatever the pool counted; a file that an earlier run
                // left and that cannot be read is no sound at all.
                cameraChannelsByVideo_[video.videoMpDbId] = WAVMerger::readInfo(wavPath).channels;
                cameraAudioByVideo_[video.videoMpDbId] = wavPath;
                const std::string wanted = fileStem(video.videoFilePath) + "_camera.wav";
                if (lastPathComponent(wavPath) != wanted) {
                    logLine("Camera audio: '{}' is another file's name, so the sound of '{}' is '{}/{}'", wanted,
                            lastPathComponent(video.videoFilePath), lastPathComponent(audioFolder),
                            lastPathComponent(wavPath));
                }
            } catch (const Error& error) {
                project.warn(
                    fmt::format("camera extract failed for {}: {}", video.videoName, error.errorDescription()));
                if (dynamic_cast<const WriteError*>(&error)) unwritten_.emplace_back(error.what());
            }
        }
    }
}

std::optional<std::string> MediaFiles::pathOf(const DrpClipChannelSource& source) const {
    if (source.kind == DrpClipChannelSource::Kind::videoChannel) {
        if (const std::string* path = findValue(cameraAudioByVideo_, source.videoMpDbId)) return *path;
    } else if (const DrpMpAudioItem* audio = pool_.linkedAudio(source.videoMpDbId)) {
        return audio->mediaFilePath;
    }
    return std::nullopt;
}

std::optional<int64_t> MediaFiles::sourceChannelCount(const DrpClipChannelSource& source,
                                                      const std::string& mediaRef) const {
    if (const int64_t* channels = findValue(cameraChannelsByVideo_, source.videoMpDbId);
        channels && source.kind == DrpClipChannelSource::Kind::videoChannel) {
        return *channels;
    }
    return pool_.sourceChannelCount(source, mediaRef);
}

std::string MediaFiles::nameOf(const std::string& path) {
    if (path.empty()) return {};
    const auto [entry, isNew] = nameByPath_.try_emplace(path);
    if (isNew) {
        const std::string stem = fileStem(path);
        entry->second = names_.claim(stem, lastPathComponent(path).substr(stem.size()));
        pathByName_[entry->second] = path;
    }
    return entry->second;
}

}  // namespace quorvel::drp
