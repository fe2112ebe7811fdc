#include "rpp/read/media_path.hpp"

#include "platform/files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

bool isDriveOrNetworkPath(std::string_view path) {
    if (path.size() < 3) return false;
    const bool startsWithLetter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return path.starts_with("//") || (startsWithLetter && path.substr(1, 2) == ":/");
}

}  // namespace

std::string resolveMediaPath(std::string_view file, const std::optional<std::string>& projectFolder) {
    std::string path = withForwardSlashes(file);
    if (!projectFolder || path.empty()) return path;
    if (!isDriveOrNetworkPath(path)) return isAbsolutePath(path) ? path : joinPath(*projectFolder, path);
    if (fileExists(path)) return path;
    std::string besideProject = joinPath(*projectFolder, lastPathComponent(path));
    return isRegularFile(besideProject) ? besideProject : path;
}

}  // namespace quorvel::rpp::read
