#include "rpp/write/media_files.hpp"

#include "media/source_lookups.hpp"
#include "media/wav_info.hpp"
#include "model/clip_fades.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::write {
namespace {

AudioFiles::Source findSource(const std::string& name, const RppComposer& composer) {
    const std::string* relinked = findValue(composer.pathOverrides, name);
    const std::string* recorded = findValue(composer.bundle.audioAbsPaths, name);
    const std::string inAudioDir = composer.audioDir ? joinPath(*composer.audioDir, name) : std::string();
    for (const std::string* path : {relinked, recorded, &inAudioDir}) {
        if (path && isSourceFile(*path)) return {absolutePath(*path), true};
    }
    return {recorded ? *recorded : composer.audioDir ? absolutePath(inAudioDir) : std::string()};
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
    : folder(composer.outputDir.value_or("."), composer.options.audioFolderName) {
    for (const ZelPoolFile& file : composer.bundle.poolFiles) {
        if (file.channelsHint) recordedChannelCounts_.try_emplace(file.displayName(), *file.channelsHint);
    }
    for (const ZelTrack& track : composer.bundle.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            const auto [entry, isNew] = sources_.try_emplace(FadedClip(clip).file());
            if (!isNew) continue;
            auto& [name, source] = *entry;
            source = findSource(std::string(name), composer);
            if (source.exists) {
                folder.names.protect(source.path);
            } else {
                folder.names.reserve(name);
            }
        }
    }
}

int64_t AudioFiles::channelCount(std::string_view name) {
    const auto [entry, isNew] = channelCounts_.try_emplace(name, valueOr(recordedChannelCounts_, std::string(name), 2));
    if (isNew && locateSourceFile(name).exists) {
        try {
            entry->second = WAVMerger::readInfo(locateSourceFile(name).path).channels;
        } catch (const Error&) {
            // REAPER plays many a format that is not read here.
        }
    }
    return entry->second;
}

}  // namespace quorvel::rpp::write
