/*
 * Takes paths and file names apart, joins them and tidies them as plain text, without asking the
 * file system anything. The readers of a component or an extension drop trailing slashes first, so
 * that "a/b/" counts as "a/b". A name is mended by writableFileName, on top of safeFileName, or
 * refused by nameProblem; these and shownName agree through isControlAt on what a control
 * character is.
 */
#include "support/paths.hpp"

#include <fmt/core.h>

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
    // So ".b", "a/.b" and "a." have no extension, and "a.tar.gz" has "gz". The search for a slash
    // below rules out "a.b/c", whose dot belongs to a folder.
    const bool isInside = dot != npos && dot > 0 && dot + 1 < path.size() && path[dot - 1] != '/';
    return isInside && path.find('/', dot) == npos ? dot : npos;
}

}  // namespace

std::string lastPathComponent(std::string_view path) { return std::string(lastComponentIn(path)); }

std::string_view lastComponentIn(std::string_view path) {
    path = withoutTrailingSlashes(path);
    // Without a slash, rfind gives npos, and adding one wraps to 0, so the whole path is the
    // component. The view points into the caller's text and must not outlive it.
    return path == "/" ? path : path.substr(path.rfind('/') + 1);
}

std::string parentPath(std::string_view path) {
    path = withoutTrailingSlashes(path);
    // The slash is kept in the cut so that the root survives: "/a" gives "/", "a/b" gives "a/" and
    // then "a", and a lone "a" gives an empty text.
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
    // An empty folder returns the name untouched, leading slashes included. Under any other folder
    // those slashes go, so "a/" and "/b" make "a/b".
    if (folder.empty()) return std::string(name);
    while (name.starts_with('/')) name.remove_prefix(1);
    std::string path(withoutTrailingSlashes(folder));
    if (!name.empty() && path != "/") path += '/';
    return path.append(name);
}

namespace {

/// Whether no component of the path is empty, "." or "..", so that it is standard as it stands.
bool isStandard(std::string_view path) {
    if (path.empty() || path == "/") return true;
    if (path.front() == '/') path.remove_prefix(1);
    for (;;) {
        const size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string standardizedPath(std::string_view path) {
    // Most paths are standard already, and are only copied.
    if (isStandard(path)) return std::string(path);
    std::vector<std::string_view> kept;
    for (const std::string_view component : splitSkippingEmpty(path, '/')) {
        if (component == ".") continue;
        // Works on the text alone, so ".." takes away the component before it even if that is a
        // symbolic link. In a relative path a ".." with nothing to take away stays, as in
        // "a/../../b", which gives "../b"; in an absolute one it is dropped, so "/../b" gives
        // "/b".
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || !isAbsolutePath(path)) {
            kept.push_back(component);
        }
    }
    if (isAbsolutePath(path)) return "/" + joined(kept, "/");
    return kept.empty() && !path.empty() ? "." : joined(kept, "/");
}

bool startsWithDriveLetter(std::string_view path) {
    const bool startsWithLetter =
        !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // The test for a letter must come first: substr(1, 1) throws on an empty path, but gives an
    // empty view for a single letter.
    return startsWithLetter && path.substr(1, 1) == ":";
}

std::string withFoldersParted(std::string_view path) {
    // A path with forward slashes and no such start keeps its backslashes, which are ordinary
    // characters in a name elsewhere: "a/b\c" stays as it is, while "C:\a/b" becomes "C:/a/b".
    const bool isWrittenOnWindows = path.find('/') == npos || startsWithDriveLetter(path) || path.starts_with("\\\\");
    return isWrittenOnWindows ? replacingAll(path, "\\", "/") : std::string(path);
}

std::string safeFileName(std::string_view name) {
    std::string component = lastPathComponent(name);
    std::replace(component.begin(), component.end(), '\0', '_');
    return component.empty() || component == "/" || component == "." || component == ".." ? "_" : component;
}

namespace {

/// A byte of a control character: C0, DEL, or the lead of a C1 character in UTF-8 with its follower.
bool isControlAt(std::string_view text, size_t at) {
    // Unsigned, because a plain char may be signed, and bytes from 0x80 up would then be negative
    // and pass for C0.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) return true;
    // True only at the lead byte of a C1 character, so a caller that replaces the character must
    // step over the follower itself.
    return byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xa0 &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80;
}

}  // namespace

bool showsAsItIs(std::string_view name) {
    for (size_t at = 0; at < name.size(); ++at) {
        if (isControlAt(name, at)) return false;
    }
    return true;
}

std::string shownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    size_t plain = 0;  // Where the bytes that are shown as they are begin.
    for (size_t at = 0; at < name.size(); ++at) {
        if (!isControlAt(name, at)) continue;
        shown.append(name.substr(plain, at - plain));
        const char byte = name[at];
        if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\n') {
            shown += "\\n";
        } else {
            shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(byte));
            if (static_cast<unsigned char>(byte) == 0xc2)
                shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(name[++at]));
        }
        // After a C1 character, at already stands on its second byte, so neither byte is copied
        // again as plain text.
        plain = at + 1;
    }
    shown.append(name.substr(plain));
    return shown;
}

std::string writableFileName(std::string_view name, std::string_view suffix) {
    const std::string safe = safeFileName(name);
    std::string written;
    for (size_t at = 0; at < safe.size(); ++at) {
        const bool isTwoBytes = static_cast<unsigned char>(safe[at]) == 0xc2 && isControlAt(safe, at);
        written += isControlAt(safe, at) ? '_' : safe[at];
        // A C1 character becomes one underscore, not two.
        if (isTwoBytes) ++at;
    }
    std::string stem = withoutExtension(written);
    std::string ending = written.substr(stem.size());
    // The suffix goes between stem and ending, so "a.wav" with "-2" gives "a-2.wav". An ending
    // that would leave the stem no room is given up.
    if (ending.size() + suffix.size() >= longestFileName) ending.clear();
    // The inner minimum keeps the unsigned subtraction from wrapping and leaves room for at least
    // one byte.
    const size_t room = longestFileName - std::min(longestFileName - 1, ending.size() + suffix.size());
    if (stem.size() > room) {
        // The byte at end is the first one cut off. With room for 2 bytes, "aé", which takes 3,
        // would be split at a continuation byte, so end moves back to 1 and "a" is left.
        size_t end = room;
        // Not inside a character: a continuation byte of UTF-8 is 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
        stem.resize(end);
    }
    return stem + std::string(suffix) + ending;
}

std::optional<std::string> nameProblem(std::string_view name, std::string_view what) {
    // Must precede the test for spaces, which an empty name would also meet and so get the wrong
    // message.
    if (name.empty()) return fmt::format("A {} name cannot be empty", what);
    if (name.find_first_not_of(' ') == std::string_view::npos)
        return fmt::format("\"{}\" is not a {} name: a {} name is more than spaces", name, what, what);
    if (name.find('/') != std::string_view::npos || name == "." || name == "..")
        return fmt::format("\"{}\" is not a {} name: a {} name is one name, without \"/\", and not \".\" or \"..\"",
                           shownName(name), what, what);
    for (size_t at = 0; at < name.size(); ++at) {
        if (isControlAt(name, at))
            return fmt::format(
                "\"{}\" is not a {} name: a {} name holds no control characters, such as tabs or line "
                "breaks",
                shownName(name), what, what);
    }
    return std::nullopt;
}

}  // namespace quorvel
