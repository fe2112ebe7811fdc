#pragma once

#include <string>

namespace quorvel::devtools {

/// Writes the named test session to `outputPath` and tells how long that took; prints the spec first when `dump` is
/// set. Returns the exit status: 1 for an unknown name, a fixture without its input files, or a failed build or write.
int generateTestSession(const std::string& name, const std::string& outputPath, bool dump);

}  // namespace quorvel::devtools
