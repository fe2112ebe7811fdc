#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a file system keeps no extended attributes (FAT, exFAT, NFSv3, ramfs), what a file was made from is kept in a
// small hidden file of its folder instead, one line for each name, the last line of a name holding.

namespace quorvel {

/// The name of a folder's record, which no file that a run writes may have.
constexpr std::string_view folderRecordName = ".quorvel.origins";

/// Whether the file system of the file at `path` refused an extended attribute as one that it cannot hold.
bool isUnsupportedAttributeError(int error);

/// The value that the folder's record holds for the file at `path`.
std::optional<std::string> originInFolderRecord(const std::string& path);

/// Adds the value for the file at `path` to its folder's record; false where the record cannot be written.
bool recordOriginInFolder(const std::string& path, const std::string& value);

/// Keeps the value of a temporary file, which takes it into its folder's record once it gets its final name
/// (`nameHeldOrigin`), since the record is of names.
void holdOriginUntilNamed(const std::string& temporaryPath, std::string value);

/// Gives `to` the held value of `from`, where there is one; call it once `from` is renamed.
void nameHeldOrigin(const std::string& from, const std::string& to);

/// Drops the held value of a temporary file that is removed.
void dropHeldOrigin(const std::string& temporaryPath);

/// The held value of a temporary file.
std::optional<std::string> heldOrigin(const std::string& temporaryPath);

}  // namespace quorvel
