#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::rpp::read {

/// A VST plug-in that REAPER has scanned on this machine.
struct InstalledPlugin {
    std::string file;
    std::string name;
    std::string vendor;
    std::string kind;  ///< "vst2" or "vst3".
    std::string ident;
    std::optional<std::string> guid;
    bool operator==(const InstalledPlugin&) const = default;
};

/// The plug-ins in REAPER's cache files in `directory`: by default its settings folder on macOS, else the one below
/// the user's configuration folder. What cannot be read is left out.
std::vector<InstalledPlugin> installedPlugins(const std::optional<std::string>& directory = std::nullopt);

/// The list as an indented JSON array, without a final line feed.
std::string pluginListJson(const std::vector<InstalledPlugin>& plugins);

}  // namespace quorvel::rpp::read
