#include "media/source_lookups.hpp"

#include <atomic>

#include "media/path_cache.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

std::atomic<int> holders{0};

PathCache<PathStatus>& answers() {
    static PathCache<PathStatus> cache;
    return cache;
}

/// A path in a folder that is not there is not there either, so the files that a session recorded on another machine
/// cost one look-up for each folder on the way, not one each.
PathStatus lookUp(const std::string& path) {
    const std::string folder = parentPath(path);
    if (!folder.empty() && folder != "/" && folder != path && !answers().get(folder, lookUp).exists) return {};
    return pathStatus(path);
}

}  // namespace

SourceLookups::SourceLookups() { ++holders; }

SourceLookups::~SourceLookups() {
    if (--holders == 0) answers().clear();
}

PathStatus sourceStatus(const std::string& path) {
    if (holders == 0) return pathStatus(path);
    return answers().get(path, lookUp);
}

}  // namespace quorvel
