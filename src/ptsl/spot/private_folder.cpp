/*
 * Makes or reuses the user's own folder and gives its path once type, owner and mode have been
 * checked; otherwise it throws a FileError.
 */
#include "ptsl/spot/private_folder.hpp"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

namespace quorvel::ptsl::spot::SpotMode {

std::string privateTemporaryFolder() {
    const uid_t user = ::getuid();
    std::string folder = joinPath(temporaryDirectory(), fmt::format("quorvel-{}", user));
    // The spot keeps its thin sessions and converted media here, and writes none of them when it cannot.
    constexpr std::string_view nothingDone = " — the spot keeps its files there, and wrote and imported nothing";
    // A folder left by an earlier run is no failure here; the checks below decide whether it will
    // do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw FileError("create", folder, errno);

    struct stat status {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR check.
    if (::lstat(folder.c_str(), &status) != 0) throw FileError("inspect", folder, errno);
    const auto refuse = [&](std::string_view reason) {
        throw FileError("use", folder, std::string(reason) + std::string(nothingDone));
    };
    if (!S_ISDIR(status.st_mode)) refuse("it is not a folder of its own");
    if (status.st_uid != user) refuse("it belongs to another user");
    const unsigned mode = status.st_mode & 0777;
    if ((mode & 022) != 0) refuse(fmt::format("other users may write to it (mode {:04o}, not 0700)", mode));
    // Mode 0755 passes the write check, as 0755 & 022 is 0, but is refused here, as 0755 & 077 is
    // 055.
    if ((mode & 077) != 0)
        refuse(fmt::format("other users may read it or reach into it (mode {:04o}, not 0700)", mode));
    return folder;
}

}  // namespace quorvel::ptsl::spot::SpotMode
