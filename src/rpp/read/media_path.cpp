#include "rpp/read/media_path.hpp"

#include "platform/files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

bool startsWithDrive(std::string_view path) {
    const bool startsWithLetter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return startsWithLetter && path.substr(1, 1) == ":";
}

bool isDriveOrNetworkPath(std::string_view path) {
    return path.starts_with("//") || (startsWithDrive(path) && path.substr(2, 1) == "/");
}

}  // namespace

std::string withFoldersParted(std::string_view file) {
    const bool isWrittenOnWindows =
        file.find('/') == std::string_view::npos || startsWithDrive(file) || file.starts_with("\\\\");
    return isWrittenOnWindows ? withForwardSlashes(file) : std::string(file);
}

std::string resolveMediaPath(std::string_view file, const std::optional<std::string>& projectFolder) {
    std::string path = withFoldersParted(file);
    if (!projectFolder || path.empty()) return path;
    if (!isDriveOrNetworkPath(path)) return isAbsolutePath(path) ? path : joinPath(*projectFolder, path);
    if (fileExists(path)) return path;
    std::string besideProject = joinPath(*projectFolder, lastPathComponent(path));
    return isRegularFile(besideProject) ? besideProject : path;
}

}  // namespace quorvel::rpp::read
