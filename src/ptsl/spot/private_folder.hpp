#pragma once

#include <string>

namespace quorvel::ptsl::spot::SpotMode {

/// The folder for the files that spot mode leaves behind: "quorvel-<uid>" in the system's temporary folder, created
/// for the user alone. The temporary folder is shared, so a folder of that name that is a link, belongs to another
/// user or lets others in is refused with an `Error`.
std::string privateTemporaryFolder();

}  // namespace quorvel::ptsl::spot::SpotMode
