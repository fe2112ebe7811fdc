#include "rpp/write/media_files.hpp"

#include <algorithm>

#include "media/source_lookups.hpp"
#include "model/clip_fades.hpp"
#include "rpp/write/conversion.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::write {
namespace {

/// The session's own text where it holds the path, else a path kept in `made`.
const std::string* heldPath(const std::string* path, std::string absolute, std::deque<std::string>& made) {
    return path && *path == absolute ? path : &made.emplace_back(std::move(absolute));
}

AudioFiles::Source findSource(const std::string& name, const RppComposer& composer, std::deque<std::string>& made) {
    const std::string* relinked = composer.relinkedPath(name);
    const std::string* recorded = findValue(composer.bundle.audioAbsPaths, name);
    const std::string inAudioDir = composer.audioDir ? joinPath(*composer.audioDir, name) : std::string();
    for (const std::string* path : {relinked, recorded}) {
        if (path && isSourceFile(*path)) return {heldPath(path, absolutePath(*path), made), true};
    }
    if (composer.audioDir && isSourceFile(inAudioDir)) return {heldPath(nullptr, absolutePath(inAudioDir), made), true};
    if (recorded) return {recorded};
    return {heldPath(nullptr, composer.audioDir ? absolutePath(inAudioDir) : std::string(), made)};
}

/// The audio folder in the project's folder, or the folder that the composer was given, as the project names it:
/// from the project's folder where it lies there.
MediaFolder audioFolderOf(const RppComposer& composer) {
    const std::string projectFolder = composer.outputDir.value_or(".");
    if (!composer.mediaDir) return {projectFolder, composer.options.audioFolderName};
    const std::string media = absolutePath(*composer.mediaDir);
    const std::string project = absolutePath(projectFolder);
    if (media == project) return {project, ""};
    if (media.starts_with(project + "/")) return {project, media.substr(project.size() + 1)};
    return {parentPath(media), lastPathComponent(media)};
}

bool liesInProjectFolder(const MediaFolder& folder, const RppComposer& composer) {
    const std::string project = absolutePath(composer.outputDir.value_or("."));
    return folder.path() == project || folder.path().starts_with(project + "/");
}

}  // namespace

void createMediaFolder(MediaFolder& folder) {
    try {
        folder.create();
    } catch (const FileError& error) {
        logWarning("{}", error.what());
    }
}

AudioFiles::AudioFiles(const RppComposer& composer)
    : folder(audioFolderOf(composer)),
      poolFiles_(composer.bundle.poolFiles),
      linksByDiskPath_(!liesInProjectFolder(folder, composer)) {
    for (const ZelTrack& track : composer.bundle.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            const auto [entry, isNew] = sources_.try_emplace(FadedClip(clip).file());
            if (!isNew) continue;
            auto& [name, source] = *entry;
            source = findSource(std::string(name), composer, madePaths_);
            if (source.exists) {
                folder.names.protect(source.path());
            } else {
                folder.names.reserve(name);
            }
        }
    }
}

void AudioFiles::readChannelCounts(const Conversion& conversion) {
    std::vector<std::string_view> names;
    // A track's clips mostly play one file after another of the same name, which need be looked up only once.
    std::optional<std::string_view> lastFile;
    for (const TrackEntry& entry : conversion.entries) {
        for (const FadedClip& clip : entry.clips()) {
            if (!clip.clip->chanSourceStart || clip.file() == lastFile) continue;
            lastFile = clip.file();
            const auto found = sources_.find(clip.file());
            if (found != sources_.end() && found->second.exists && channelCounts_.try_emplace(found->first, 0).second) {
                names.push_back(found->first);
            }
        }
    }
    // The session's reader may have read their headers already, or be reading them still, and this thread then takes
    // its share of the rest; else the rest are read side by side, which is most of the time that it takes to read a
    // small one.
    const auto read =
        sourceHeadersRead(mapped(names, [&](std::string_view name) { return locateSourceFile(name).path(); }));
    std::vector<std::optional<int64_t>> counts(names.size());
    std::vector<size_t> unread;
    for (size_t i = 0; i < names.size(); ++i) {
        if (read[i]) {
            counts[i] = read[i]->channels;
        } else {
            unread.push_back(i);
        }
    }
    parallelFor(
        unread.size(), [&](size_t k) { counts[unread[k]] = headerChannelCount(names[unread[k]]); },
        sourceHeadersBeingReadAhead() ? 1 : threadsForFiles(unread.size()));
    for (size_t i = 0; i < names.size(); ++i) channelCounts_[names[i]] = countOr(names[i], counts[i]);
}

std::optional<int64_t> AudioFiles::headerChannelCount(std::string_view name) const {
    try {
        return sourceHeader(locateSourceFile(name).path()).channels;
    } catch (const Error&) {
        // REAPER plays many a format that is not read here.
        return std::nullopt;
    }
}

int64_t AudioFiles::countOr(std::string_view name, std::optional<int64_t> header) {
    if (header) return *header;
    if (!recordedChannelCounts_) {
        recordedChannelCounts_.emplace();
        for (const ZelPoolFile& file : poolFiles_) {
            if (!file.channelsHint) continue;
            // The name that `displayName` gives, as a view into the session's own texts.
            const std::string_view fileName = file.name ? std::string_view(*file.name) : lastComponentIn(file.path);
            recordedChannelCounts_->try_emplace(fileName, *file.channelsHint);
        }
    }
    return valueOr(*recordedChannelCounts_, name, 2);
}

std::string AudioFiles::linkPath(std::string_view fileName) const {
    return linksByDiskPath_ ? folder.diskPath(fileName) : folder.relativePath(fileName);
}

int64_t AudioFiles::channelCount(std::string_view name) {
    const std::lock_guard lock(channelCountsMutex_);
    if (const auto found = channelCounts_.find(name); found != channelCounts_.end()) return found->second;
    const int64_t count = countOr(name, locateSourceFile(name).exists ? headerChannelCount(name) : std::nullopt);
    return channelCounts_.try_emplace(name, count).first->second;
}

}  // namespace quorvel::rpp::write
