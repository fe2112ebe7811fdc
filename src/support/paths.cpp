#include "support/paths.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr size_t npos = std::string_view::npos;

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

/// Where the extension's dot stands in a path without trailing slashes: the last dot of its last component, which
/// neither starts nor ends it.
size_t extensionDot(std::string_view path) {
    const size_t dot = path.rfind('.');
    const bool isInside = dot != npos && dot > 0 && dot + 1 < path.size() && path[dot - 1] != '/';
    return isInside && path.find('/', dot) == npos ? dot : npos;
}

}  // namespace

std::string lastPathComponent(std::string_view path) { return std::string(lastComponentIn(path)); }

std::string_view lastComponentIn(std::string_view path) {
    path = withoutTrailingSlashes(path);
    return path == "/" ? path : path.substr(path.rfind('/') + 1);
}

std::string parentPath(std::string_view path) {
    path = withoutTrailingSlashes(path);
    return std::string(withoutTrailingSlashes(path.substr(0, path.rfind('/') + 1)));
}

std::string pathExtension(std::string_view path) { return std::string(extensionIn(path)); }

std::string_view extensionIn(std::string_view path) {
    path = withoutTrailingSlashes(path);
    const size_t dot = extensionDot(path);
    return dot == npos ? std::string_view() : path.substr(dot + 1);
}

std::string lowercaseExtension(std::string_view path) { return asciiLowercased(pathExtension(path)); }

std::string withoutExtension(std::string_view path) {
    path = withoutTrailingSlashes(path);
    return std::string(path.substr(0, extensionDot(path)));
}

std::string fileStem(std::string_view path) { return withoutExtension(lastPathComponent(path)); }

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    while (name.starts_with('/')) name.remove_prefix(1);
    std::string path(withoutTrailingSlashes(folder));
    if (!name.empty() && path != "/") path += '/';
    return path.append(name);
}

std::string standardizedPath(std::string_view path) {
    std::vector<std::string_view> kept;
    for (const std::string_view component : splitSkippingEmpty(path, '/')) {
        if (component == ".") continue;
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || !isAbsolutePath(path)) {
            kept.push_back(component);
        }
    }
    if (isAbsolutePath(path)) return "/" + joined(kept, "/");
    return kept.empty() && !path.empty() ? "." : joined(kept, "/");
}

std::string withForwardSlashes(std::string_view path) { return replacingAll(path, "\\", "/"); }

std::string safeFileName(std::string_view name) {
    std::string component = lastPathComponent(name);
    std::replace(component.begin(), component.end(), '\0', '_');
    return component.empty() || component == "/" || component == "." || component == ".." ? "_" : component;
}

}  // namespace quorvel
