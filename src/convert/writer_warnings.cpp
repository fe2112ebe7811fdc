/*
 * Builds one text from a list of warnings, a heading with their count and then a line for each,
 * and logs it in one call.
 */
#include "convert/writer_warnings.hpp"

#include <fmt/core.h>

#include "support/paths.hpp"

namespace quorvel {

void logWarningSection(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    std::string text = fmt::format("\nWarnings ({}):\n", warnings.size());
    for (const std::string& warning : warnings) text += fmt::format("  ⚠ {}\n", shownName(warning));
    logText(text);
}

}  // namespace quorvel
