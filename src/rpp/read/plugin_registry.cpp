/*
 * Builds a list of plug-ins from cache files and turns such a list into JSON. installedPlugins
 * picks the folder and passes each line of the matching files to parseCacheLine, which cuts it up
 * with takePiece. A file that raises FileError counts as empty and a line that does not fit is
 * dropped, so neither stops the rest.
 */
#include "rpp/read/plugin_registry.hpp"

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "rpp/read/tokenizer.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::rpp::read {
namespace {

constexpr size_t npos = std::string_view::npos;

std::string settingsFolder() {
    const std::string macFolder = joinPath(homeDirectory(), "Library/Application Support/REAPER");
    return isDirectory(macFolder) ? macFolder : joinPath(configDirectory(), "REAPER");
}

/// Removes the first piece that is not empty, and its comma, from `rest`. Without such a comma, nothing remains.
std::string_view takePiece(std::string_view& rest) {
    // For ",,a,b" this returns "a" and leaves "b". With nothing but commas `start` is npos, the
    // search from there finds no comma, and `rest` is emptied.
    const size_t start = rest.find_first_not_of(',');
    const size_t comma = rest.find(',', start);
    if (comma == npos) return rest = {};
    const std::string_view piece = rest.substr(start, comma - start);
    rest.remove_prefix(comma + 1);
    return piece;
}

/// "file=timestamp,ident,Name (Vendor)".
std::optional<InstalledPlugin> parseCacheLine(std::string_view line) {
    const size_t equals = line.find('=');
    const std::string_view file = line.substr(0, equals);
    if (equals == npos || !contains(asciiLowercased(file), ".vst")) return std::nullopt;

    std::string_view display = line.substr(equals + 1);
    takePiece(display);
    const std::string_view ident = takePiece(display);
    // Only two pieces are cut off, so a name may itself hold commas. A line with fewer than two
    // commas behind the equals sign arrives here empty and is dropped.
    if (display.empty()) return std::nullopt;

    InstalledPlugin plugin{
        .file = std::string(file), .name = std::string(display), .kind = "vst2", .ident = std::string(ident)};
    // The last parenthesis counts: "Comp (Mono) (Acme)" gives the name "Comp (Mono)" and the
    // vendor "Acme".
    if (const size_t open = display.rfind('('); open != npos && display.ends_with(')')) {
        plugin.name = trimmedSpaces(display.substr(0, open));
        plugin.vendor = display.substr(open + 1, display.size() - open - 2);
    }
    if (const size_t brace = ident.find('{'); brace != npos) {
        plugin.kind = "vst3";
        plugin.guid = ident.substr(brace + 1);
    }
    return plugin;
}

std::string readCache(const std::string& path) {
    try {
        return decodeUTF8(readFile(path)).value_or("");
    } catch (const FileError&) {
        return {};
    }
}

}  // namespace

std::vector<InstalledPlugin> installedPlugins(const std::optional<std::string>& directory) {
    const std::string folder = directory ? *directory : settingsFolder();
    std::vector<InstalledPlugin> plugins;
    for (const std::string& name : listDirectory(folder)) {
        if (!name.starts_with("reaper-vstplugins") || !name.ends_with(".ini")) continue;
        // A carriage return left at the end of a line would hide the closing parenthesis from
        // parseCacheLine, and the vendor would stay in the name. The lines are views into `cache`,
        // so it has to live through the loop.
        const std::string cache = replacingAll(readCache(joinPath(folder, name)), "\r\n", "\n");
        for (const std::string_view line : splitSkippingEmpty(cache, '\n')) {
            if (auto plugin = parseCacheLine(line)) plugins.push_back(std::move(*plugin));
        }
    }
    return plugins;
}

std::string pluginListJson(const std::vector<InstalledPlugin>& plugins) {
    Json list = Json::array();
    for (const InstalledPlugin& plugin : plugins) {
        Json entry{{"file", plugin.file}, {"name", plugin.name}, {"kind", plugin.kind}, {"ident", plugin.ident}};
        if (!plugin.vendor.empty()) entry["vendor"] = plugin.vendor;
        if (plugin.guid) entry["guid"] = *plugin.guid;
        list.push_back(std::move(entry));
    }
    return prettyJson(list);
}

}  // namespace quorvel::rpp::read
