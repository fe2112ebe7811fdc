/*
 * Turns a written media path into one to open, checking the disk only for Windows drive and
 * network paths.
 */
#include "rpp/read/media_path.hpp"

#include "platform/files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

bool isDriveOrNetworkPath(std::string_view path) {
    // The slash is required: "C:/a.wav" passes and "C:a.wav" does not.
    return path.starts_with("//") || (startsWithDriveLetter(path) && path.substr(2, 1) == "/");
}

}  // namespace

std::string resolveMediaPath(std::string_view file, const std::optional<std::string>& projectFolder) {
    std::string path = withFoldersParted(file);
    if (!projectFolder || path.empty()) return path;
    if (!isDriveOrNetworkPath(path)) return isAbsolutePath(path) ? path : joinPath(*projectFolder, path);
    if (fileExists(path)) return path;
    // Only the last component is kept, so folders below the lost path are not searched.
    std::string besideProject = joinPath(*projectFolder, lastPathComponent(path));
    return isRegularFile(besideProject) ? besideProject : path;
}

}  // namespace quorvel::rpp::read
