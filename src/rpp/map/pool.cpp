#include "rpp/map/pool.hpp"

#include <algorithm>

#include "model/media_types.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {
namespace {

/// The file's name without its extension, when it has one.
std::string stemOf(const std::string& path) {
    const std::string name = lastPathComponent(path);
    return hasExtension(name) ? fileStem(name) : name;
}

}  // namespace

std::string MediaPool::add(const SourceFile& source, int64_t channelsHint, std::optional<int64_t> durationFrames,
                           bool isSoundOfVideo) {
    const auto [entry, isNew] = (isSoundOfVideo ? soundIndices_ : indices_).try_emplace(&source, files_.size());
    if (isNew) {
        const std::string ending = source.isVideo && !isSoundOfVideo ? "." + pathExtension(source.path) : "";
        files_.push_back({.path = source.path,
                          .name = names_.claim(stemOf(source.path), ending),
                          .durationFrames = durationFrames,
                          .channelsHint = channelsHint,
                          .isSoundOfVideo = isSoundOfVideo});
    }
    ZelPoolFile& file = files_[entry->second];
    file.channelsHint = std::max(*file.channelsHint, channelsHint);
    return *file.name;
}

void MediaPool::addTakePath(const std::string& path) { takePaths_[lastPathComponent(path)] = path; }

void MediaPool::moveInto(ZelSession& session) {
    session.poolFiles = std::move(files_);
    session.audioAbsPaths = std::move(takePaths_);
}

}  // namespace quorvel::rpp::map
