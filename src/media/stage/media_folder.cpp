/*
 * Gives out paths for new files in one folder, with names checked against those the session's pool
 * refers to, which the constructor gathers first. Claiming a path does not call tryCreate(), so a
 * caller makes the folder separately.
 */
#include "media/stage/media_folder.hpp"

#include <fmt/core.h>

#include "media/stage/pool_edits.hpp"
#include "support/paths.hpp"

namespace quorvel::RPPAudioPipeline {

MediaFolder::MediaFolder(const std::string& path, const PTXSessionSpec& spec) : names_(path) {
    for (const ZelPoolFile& file : spec.poolFiles) {
        poolNames_.insert(referenceName(file));
        names_.protect(file.path);
        // Pro Tools would link an offline file to whatever has its name.
        if (!fileExists(file.path)) names_.reserve(lastPathComponent(file.path));
    }
}

bool MediaFolder::holds(const std::string& filePath) {
    // The answer is kept per parent folder, so files that share one are looked up on disk once.
    const auto [known, isNew] = isThisFolder_.try_emplace(parentPath(filePath));
    if (isNew) known->second = liesInFolder(filePath, path());
    return known->second;
}

std::optional<std::string> MediaFolder::tryCreate() {
    try {
        if (!isReady_) createDirectories(path());
    } catch (const FileError& error) {
        return fmt::format("Could not create '{}' — {}", path(), error.what());
    }
    // Set only after success, so a failed attempt is made again on the next call.
    isReady_ = true;
    return std::nullopt;
}

std::string MediaFolder::claimPath(std::string_view fileName) { return joinPath(path(), names_.claim(fileName)); }

std::string MediaFolder::claimPathAndPoolName(std::string_view fileName) {
    const auto isNewPoolName = [&](const std::string& name) {
        // With "kick" or "kick.wav" in the pool, "kick.wav" is refused.
        return !poolNames_.contains(name) && !poolNames_.contains(withoutExtension(name));
    };
    return joinPath(path(), names_.claim(fileName, isNewPoolName));
}

bool liesInFolder(const std::string& filePath, const std::string& folder) {
    const std::string parent = parentPath(absolutePath(filePath));
    // Only direct children count: "a/b/c.wav" lies in "a/b", not in "a". The second test catches
    // one folder reached by two spellings, such as through a link.
    return parent == absolutePath(folder) || isSameFile(parentPath(filePath), folder);
}

}  // namespace quorvel::RPPAudioPipeline
