#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace quorvel {

/// A file that gets its name only when it is complete. Until `commit`, it is a hidden file in the same folder, and
/// whatever stands under the name is untouched; without `commit`, it is removed. Throws `WriteError`
/// where the file cannot be written, and `FileError` where a source cannot be read.
class AtomicFile {
public:
    /// Who may read the file: by default whoever could read the one it replaces, or any new file.
    enum class Access { usual, ownerOnly };

    explicit AtomicFile(std::string path, Access access = Access::usual);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    /// Where the content lies before `commit`, for a child process to write or a reader to check.
    const std::string& temporaryPath() const { return temporaryPath_; }

    /// The number of bytes appended so far.
    uint64_t size() const { return size_; }

    void append(ByteView data);

    /// Appends `length` bytes of `source` from `offset`, inside the kernel where the file systems allow it.
    void appendFrom(const InputFile& source, uint64_t offset, uint64_t length);

    /// Writes at any offset, such as a size in a header, without changing `size`. Threads may do so side by side.
    void writeAt(uint64_t offset, ByteView data);

    /// Gives the file this modification time when it is committed, as a copy keeps its source's.
    void keepModificationTime(int64_t nanoseconds) { modificationTime_ = nanoseconds; }

    /// Stores what the file is made of with it, for `isMadeFrom`. A file system that keeps no such note stores none.
    void recordOrigin(std::string origin) { origin_ = std::move(origin); }

    /// Gives the file its name. A symbolic link of that name is replaced, not followed. The content of a file that
    /// replaces another is on the disk first, so that no crash can leave neither.
    void commit();

private:
    /// Has the system begin to write what was appended since the last call, once it is a stretch of some size.
    void startWritingOut();

    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    uint64_t size_ = 0;
    uint64_t writtenOutTo_ = 0;  ///< How much of the file the system was asked to begin writing.
    bool replaces_ = false;
    bool committed_ = false;
    std::optional<int64_t> modificationTime_;
    std::optional<std::string> origin_;
};

/// Whether a file's name is that of a temporary file of `AtomicFile` or `newTemporaryPath`.
bool isTemporaryFileName(std::string_view name);

/// A path in `folder` where no file lies yet, named as the temporary files of `AtomicFile` are, for a file that gets
/// its final name later by `moveFile`; `forgetTemporary` once it is named or removed. What a killed run leaves there
/// is removed as theirs is.
std::string newTemporaryPath(const std::string& folder);

/// What a file made from `sources` by `recipe` is made of, as `AtomicFile::recordOrigin` stores it: the recipe, and
/// for each source its path and what tells its content from any other that it had: its size, its modification time,
/// the time of its last change and the file itself. Empty when a source is not a regular file.
std::optional<std::string> originOf(const std::vector<std::string>& sources, std::string_view recipe);

/// Whether the file at `path` was written with this origin and is unchanged since, so that it may be used again.
bool isMadeFrom(const std::string& path, const std::optional<std::string>& origin);

/// The origin that the file at `path` was written with, where it is unchanged since.
std::optional<std::string> recordedOrigin(const std::string& path);

/// Whether `copy` holds what `copyFileAtomically` makes of `source` as it is now: by its note, or, where the file
/// system keeps none, by its content.
bool isCopyOf(const std::string& copy, const std::string& source);

/// Stores an origin with a file that is already written, as `AtomicFile::recordOrigin` does; false where it cannot.
bool recordOriginOf(const std::string& path, const std::string& origin);

/// Writes a whole file through an `AtomicFile`.
void writeFileAtomically(const std::string& path, ByteView content);
void writeFileAtomically(const std::string& path, std::string_view content);

/// Copies a regular file through an `AtomicFile`; the copy keeps the source's modification time.
void copyFileAtomically(const std::string& source, const std::string& destination);

}  // namespace quorvel
