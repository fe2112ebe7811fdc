#pragma once

#include <optional>
#include <string>
#include <string_view>

// Paths as texts, with "/" between components. Nothing here touches the disk.

namespace quorvel {

constexpr bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

/// "c.wav" for "/a/b/c.wav", "b" for "/a/b/", "/" for "/".
std::string lastPathComponent(std::string_view path);

/// `lastPathComponent` as a view into `path`.
std::string_view lastComponentIn(std::string_view path);

/// "/a/b" for "/a/b/c.wav", "/" for "/a", nothing for "c.wav".
std::string parentPath(std::string_view path);

/// "WAV" for "/a/c.L.WAV"; nothing for "c" and ".hidden".
std::string pathExtension(std::string_view path);

/// `pathExtension` as a view into `path`.
std::string_view extensionIn(std::string_view path);

/// `pathExtension` in lower case.
std::string lowercaseExtension(std::string_view path);

/// "/a/c.L" for "/a/c.L.wav".
std::string withoutExtension(std::string_view path);

/// "c.L" for "/a/c.L.wav".
std::string fileStem(std::string_view path);

/// `name` below `folder`, with one "/" between them, even when `name` starts with one.
std::string joinPath(std::string_view folder, std::string_view name);

/// The path without ".", ".." and doubled or trailing "/", as far as its text allows.
std::string standardizedPath(std::string_view path);

/// Whether the path starts with a Windows drive letter and its colon, as "C:".
bool startsWithDriveLetter(std::string_view path);

/// A path from a project that may have been saved on Windows with its folders parted by "/". A path written on Windows
/// parts them with backslashes and holds "/" nowhere, or only after a drive letter; in any other path a backslash is a
/// character of a name, as a name outside Windows may hold one.
std::string withFoldersParted(std::string_view path);

/// A name from a session that is safe to create inside a folder: its last component, and never "", "." or "..".
std::string safeFileName(std::string_view name);

/// The longest file name, in bytes, that the file systems a session is written to hold.
constexpr size_t longestFileName = 255;

/// `safeFileName` as a name that every session and project can write and every file system holds: its control
/// characters, such as tabs and line breaks, each replaced by "_", and its stem shortened, at a character's boundary,
/// so that with `suffix` before its extension it is no longer than `longestFileName`.
std::string writableFileName(std::string_view name, std::string_view suffix = {});

/// The name as it can be shown, with its control characters written out ("\n", "\t", "\x1b").
std::string shownName(std::string_view name);

/// Whether `shownName` gives the name as it is: it holds no control character.
bool showsAsItIs(std::string_view name);

/// Why `name`, which the user gave a file or folder that is to be made inside a folder of their choice, is not one
/// name there: it is empty or only spaces, holds a "/" or a control character, or is "." or "..". Nothing when it is
/// one name. `what` is what it names ("folder", "file"), as the answer says it.
std::optional<std::string> nameProblem(std::string_view name, std::string_view what);

}  // namespace quorvel
