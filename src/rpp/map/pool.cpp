/*
 * Lists the media files of a session, one entry for each source object and another for a video's
 * sound, and gives back the name each is listed under. Tracks mapped beside others fill pools of
 * their own, which takeIn joins to this one only if no name would change. moveInto hands the lists
 * to the session and comes last, since the indices still point into the list it moves out.
 */
#include "rpp/map/pool.hpp"

#include <algorithm>

#include "media/video_length.hpp"
#include "model/media_types.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {
namespace {

/// The file's name without its extension, when it has one.
std::string stemOf(const std::string& path) {
    const std::string name = lastPathComponent(path);
    return hasExtension(name) ? fileStem(name) : name;
}

/// What the name of an entry ends with: a video keeps its extension, which its sound does not.
std::string endingOf(const SourceFile& source, bool isSoundOfVideo) {
    return source.isVideo && !isSoundOfVideo ? "." + pathExtension(source.path) : "";
}

}  // namespace

std::string MediaPool::add(const SourceFile& source, int64_t channelsHint, std::optional<int64_t> durationFrames,
                           bool isSoundOfVideo) {
    // Entries go by the source's address, so two objects with the same path get two entries.
    const auto [entry, isNew] = (isSoundOfVideo ? soundIndices_ : indices_).try_emplace(&source, files_.size());
    if (isNew) {
        std::string name = names_.claim(stemOf(source.path), endingOf(source, isSoundOfVideo));
        givenNames_.insert(name);
        // A video whose length can be read is measured where the session is written.
        if (durationFrames && videoSeconds(source.path) > 0) durationFrames.reset();
        files_.push_back({.path = source.path,
                          .name = std::move(name),
                          .durationFrames = durationFrames,
                          .channelsHint = channelsHint,
                          .isSoundOfVideo = isSoundOfVideo});
    }
    ZelPoolFile& file = files_[entry->second];
    file.channelsHint = std::max(*file.channelsHint, channelsHint);
    // A length left unset at first stays unset; otherwise the longest wins, so 480 frames and then
    // 960 give 960.
    if (file.durationFrames && durationFrames) file.durationFrames = std::max(*file.durationFrames, *durationFrames);
    return *file.name;
}

bool MediaPool::takeIn(MediaPool&& other) {
    struct Entered {
        const SourceFile* source = nullptr;
        bool isSoundOfVideo = false;
    };
    std::vector<Entered> entered(other.files_.size());
    // The index restores the order in which the other pool made its entries, whatever order the
    // maps yield.
    for (const auto& [source, index] : other.indices_) entered[index] = {source, false};
    for (const auto& [source, index] : other.soundIndices_) entered[index] = {source, true};
    // Names are all checked before anything is added, so a refusal leaves both pools as they were.
    // If the other pool lists a file as "kick" and this one gave "kick" to a different source, the
    // answer is false.
    for (size_t index = 0; index < entered.size(); ++index) {
        const auto& [source, isSoundOfVideo] = entered[index];
        const std::string& name = *other.files_[index].name;
        const auto& indices = isSoundOfVideo ? soundIndices_ : indices_;
        const auto found = indices.find(source);
        // A new entry takes its name unnumbered where no entry has it yet.
        const bool keepsName =
            found != indices.end()
                ? *files_[found->second].name == name
                : !givenNames_.contains(name) && name == stemOf(source->path) + endingOf(*source, isSoundOfVideo);
        if (!keepsName) return false;
    }
    for (size_t index = 0; index < entered.size(); ++index) {
        const ZelPoolFile& file = other.files_[index];
        add(*entered[index].source, *file.channelsHint, file.durationFrames, entered[index].isSoundOfVideo);
    }
    for (auto& [name, path] : other.takePaths_) takePaths_[name] = std::move(path);
    return true;
}

void MediaPool::addTakePath(const std::string& path) { takePaths_[lastPathComponent(path)] = path; }

void MediaPool::moveInto(ZelSession& session) {
    session.poolFiles = std::move(files_);
    session.audioAbsPaths = std::move(takePaths_);
}

}  // namespace quorvel::rpp::map
