#include "media/folder_names.hpp"

#include <fmt/core.h>

#include "support/error.hpp"

namespace quorvel {

std::optional<std::string> folderNameProblem(std::string_view name) {
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos || name == "." ||
        name == "..") {
        return fmt::format(
            "\"{}\" is not a folder name: a folder name is one name, without \"/\", and not \".\" or "
            "\"..\"",
            name);
    }
    return std::nullopt;
}

void checkFolderName(std::string_view name, std::string_view what) {
    if (const auto problem = folderNameProblem(name)) {
        throw Error(fmt::format("The {} folder {}. Choose another in the preferences (Folder Names).", what, *problem));
    }
}

}  // namespace quorvel
