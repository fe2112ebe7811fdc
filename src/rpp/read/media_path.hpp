#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::rpp::read {

/// Where the file of a FILE line lies, parted as `withFoldersParted` parts it. A relative path counts from the
/// project's folder, if there is one. A Windows drive or network path that leads nowhere gives the file of that name
/// beside the project, when that exists.
std::string resolveMediaPath(std::string_view file, const std::optional<std::string>& projectFolder);

}  // namespace quorvel::rpp::read
