#include "convert/writer_warnings.hpp"

#include <fmt/core.h>

namespace quorvel {

void logWarningSection(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    std::string text = fmt::format("\nWarnings ({}):\n", warnings.size());
    for (const std::string& warning : warnings) text += fmt::format("  ⚠ {}\n", warning);
    logText(text);
}

}  // namespace quorvel
