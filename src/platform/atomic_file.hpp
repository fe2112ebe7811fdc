#pragma once

#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace quorvel {

/// A file that gets its name only when it is complete. Until `commit`, it is a hidden file in the same folder, and
/// whatever stands under the name is untouched; without `commit`, it is removed. Throws `FileError`.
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

    /// Gives the file its name. A symbolic link of that name is replaced, not followed. The content of a file that
    /// replaces another is on the disk first, so that no crash can leave neither.
    void commit();

private:
    std::string path_;
    std::string temporaryPath_;
    int descriptor_ = -1;
    uint64_t size_ = 0;
    bool replaces_ = false;
    bool committed_ = false;
};

/// Writes a whole file through an `AtomicFile`.
void writeFileAtomically(const std::string& path, ByteView content);
void writeFileAtomically(const std::string& path, std::string_view content);

/// Copies a regular file through an `AtomicFile`.
void copyFileAtomically(const std::string& source, const std::string& destination);

}  // namespace quorvel
