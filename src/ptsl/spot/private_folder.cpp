#include "ptsl/spot/private_folder.hpp"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

namespace quorvel::SpotMode {

std::string privateTemporaryFolder() {
    const uid_t user = ::getuid();
    std::string folder = joinPath(temporaryDirectory(), fmt::format("quorvel-{}", user));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileError("Cannot create", folder, errno);

    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) throw FileError("Cannot inspect", folder, errno);
    if (!S_ISDIR(status.st_mode)) throw FileError("Cannot use", folder, "it is not a folder of its own");
    if (status.st_uid != user) throw FileError("Cannot use", folder, "it belongs to another user");
    if ((status.st_mode & 077) != 0) throw FileError("Cannot use", folder, "other users may write to it");
    return folder;
}

}  // namespace quorvel::SpotMode
