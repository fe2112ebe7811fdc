/*
 * Gives the reason a media folder name cannot be used, either as a returned text or worked into a
 * thrown `Error`; an empty name passes both ways without reaching `nameProblem`.
 */
#include "media/folder_names.hpp"

#include <fmt/core.h>

#include "support/error.hpp"
#include "support/paths.hpp"

namespace quorvel {

std::optional<std::string> folderNameProblem(std::string_view name) {
    if (name.empty()) return std::nullopt;
    return nameProblem(name, "folder");
}

void checkFolderName(std::string_view name, std::string_view what) {
    if (const auto problem = folderNameProblem(name)) {
        throw Error(fmt::format("The {} folder {}. Choose another in the preferences (Folder Names).", what, *problem));
    }
}

}  // namespace quorvel
