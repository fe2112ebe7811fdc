#pragma once

#include <string>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"

namespace quorvel::test {

/// Writes the session of a REAPER project as a conversion does, its audio linked where it lies unless `standalone`,
/// and gives the session's path.
inline std::string writeSession(const std::string& project, const std::string& output, bool standalone = false) {
    const PTXJob job{.input = project, .output = output, .standalone = standalone};
    RPPPreflightReport report;
    writePTXFromSpec(mapProject(readProject(project), job, report), job, report);
    return output;
}

}  // namespace quorvel::test
