#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bytes.hpp"
#include "support/error.hpp"

namespace quorvel {

/// A file operation that the system refused: "Cannot read 'a.wav': No such file or directory".
class FileError : public Error {
public:
    FileError(std::string_view action, std::string_view path, int errorNumber);
    FileError(std::string_view action, std::string_view path, std::string_view reason);
};

/// A file that could not be written where it was to go: a full disk, a read-only folder, a failing device.
class WriteError : public FileError {
public:
    using FileError::FileError;
};

/// What tells one file from another, whatever path, link or spelling leads to it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;  // NOLINT(modernize-use-nullptr): nothing to replace
};

// Questions about a path. They follow symbolic links and never throw.

bool fileExists(const std::string& path);
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
std::optional<uint64_t> fileSize(const std::string& path);
std::optional<FileIdentity> fileIdentity(const std::string& path);

/// What one look-up of a path tells: whether something is there, whether it is a regular file, and which it is.
struct PathStatus {
    bool exists = false;
    bool isRegularFile = false;
    std::optional<FileIdentity> identity;
};

PathStatus pathStatus(const std::string& path);

/// Whether both paths exist and lead to one file or folder.
bool isSameFile(const std::string& a, const std::string& b);

/// A regular file's size and modification time, in nanoseconds since 1970.
struct FileStamp {
    uint64_t size = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> fileStamp(const std::string& path);

/// Whether two regular files hold the same bytes: one file by two paths, or two of one size that match throughout.
/// False when either cannot be read.
bool haveSameContent(const std::string& a, const std::string& b);

/// Whether a regular file, not a link, stands at `path` and holds exactly `content`. False when it cannot be read.
bool holdsExactly(const std::string& path, ByteView content);

/// The path from the root, standardized; links stay as they are, but where a ".." follows a link to a folder elsewhere,
/// it leads where the system takes it, above the folder that the link leads to.
std::string absolutePath(const std::string& path);

/// A whole regular file; throws `FileError`. The text is not checked to be UTF-8.
Bytes readFile(const std::string& path);
std::string readTextFile(const std::string& path);
/// The same into memory that is not cleared before the read fills it, for a large file that is read once.
UnclearedBytes readUnclearedFile(const std::string& path);

/// Creates a folder and its missing parents; throws `FileError`.
void createDirectories(const std::string& path);

/// Gives a file another name on the same volume, replacing a file or link of that name; throws `FileError`.
void moveFile(const std::string& source, const std::string& destination);

/// Writes all of `data` at `offset` of the file open as `descriptor`, going on after a short write or a signal.
/// Returns 0, or the error that stopped it (`ENOSPC` where the system wrote nothing and said no more).
int writeAllAt(int descriptor, ByteView data, uint64_t offset);

/// Writes each piece over the bytes of an existing regular file, at its offset; with `syncs`, the whole file is on the
/// disk when it returns. Throws `WriteError`.
void writeInPlace(const std::string& path, const std::vector<std::pair<uint64_t, Bytes>>& pieces, bool syncs);

/// Removes a file, a link, or a folder with all it holds, following no link; false when something remains.
bool removeAll(const std::string& path);

/// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> listDirectory(const std::string& path);

/// The paths of the regular files anywhere below a folder, sorted. Hidden entries and linked folders are left out.
std::vector<std::string> listFilesRecursively(const std::string& path);

/// A regular file that is open for reading at any offset. Throws `FileError`.
class InputFile {
public:
    explicit InputFile(std::string path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }
    int descriptor() const { return descriptor_; }

    /// Up to `length` bytes from `offset`: fewer only where the file ends.
    Bytes read(uint64_t offset, size_t length) const;

    /// Fills `buffer` from `offset`; a file that ends earlier is an error.
    void readExactly(uint64_t offset, MutableByteView buffer) const;

private:
    std::string path_;
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

/// A new private folder in the system's temporary folder, removed with its content at the end of its life.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::string& path() const { return path_; }

    /// The path of an entry in the folder.
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

}  // namespace quorvel
