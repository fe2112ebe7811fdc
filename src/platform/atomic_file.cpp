#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <span>
#include <utility>

#include "platform/origin_records.hpp"
#include "platform/run_files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr size_t copyBlockSize = 1 << 20;

constexpr std::string_view temporaryPrefix = ".quorvel-";
constexpr std::string_view temporarySuffix = ".part";
constexpr const char* originAttribute = "user.quorvel.origin";

std::string nextTemporaryName() {
    static std::atomic<uint64_t> counter = 0;
    return fmt::format("{}{}-{}{}", temporaryPrefix, ::getpid(), counter++, temporarySuffix);
}

/// The note of a file, or where its file system keeps no extended attributes, what its folder's record says of it.
std::optional<std::string> storedOrigin(const std::string& path) {
    std::string value(4096, '\0');
    const ssize_t length = ::getxattr(path.c_str(), originAttribute, value.data(), value.size());
    if (length < 0) {
        if (!isUnsupportedAttributeError(errno)) return std::nullopt;
        if (auto held = heldOrigin(path)) return held;
        return originInFolderRecord(path);
    }
    value.resize(static_cast<size_t>(length));
    return value;
}

/// Stores the note of a file open as `descriptor` (or -1) at `path`; a temporary file's goes to its folder's record
/// with its final name.
bool storeOrigin(const std::string& path, int descriptor, const std::string& value) {
    const int stored = descriptor >= 0 ? ::fsetxattr(descriptor, originAttribute, value.data(), value.size(), 0)
                                       : ::setxattr(path.c_str(), originAttribute, value.data(), value.size(), 0);
    if (stored == 0) return true;
    if (!isUnsupportedAttributeError(errno)) return false;
    if (!isTemporaryFileName(lastPathComponent(path))) return recordOriginInFolder(path, value);
    holdOriginUntilNamed(path, value);
    return true;
}

/// The origin and the file's own stamp, so that a file changed since it was written is not taken for what it was.
std::string originWithStamp(const std::string& origin, const FileStamp& stamp) {
    return fmt::format("{}\n= {} {}", origin, stamp.size, stamp.modified);
}

}  // namespace

bool isTemporaryFileName(std::string_view name) {
    // The prefix, a process number, a dash, a counter and the suffix; the number tells only runs apart.
    if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) return false;
    name = name.substr(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
    const size_t dash = name.find('-');
    const auto isNumber = [](std::string_view digits) {
        return !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && isNumber(name.substr(0, dash)) && isNumber(name.substr(dash + 1));
}

std::string newTemporaryPath(const std::string& folder) {
    std::string path;
    struct stat status {};
    do {
        path = joinPath(folder, nextTemporaryName());
    } while (::lstat(path.c_str(), &status) == 0);
    noteTemporaryFile(path);
    return path;
}

std::optional<std::string> originOf(const std::vector<std::string>& sources, std::string_view recipe) {
    constexpr int64_t nanoseconds = 1'000'000'000;
    std::string origin(recipe);
    for (const std::string& source : sources) {
        // The time of the last change of any kind, which no one can set, and the file itself: what was written into
        // the file, even at the size and time it had, or put in its place, changes one of them.
        struct stat status {};
        if (::stat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
        const auto stamp = fileStamp(source);
        if (!stamp) return std::nullopt;
        origin += fmt::format("\n{} {} {} {}:{} {}", stamp->size, stamp->modified,
                              status.st_ctim.tv_sec * nanoseconds + status.st_ctim.tv_nsec, status.st_dev,
                              status.st_ino, absolutePath(source));
    }
    return origin;
}

namespace {

/// A line of a source without its path, which a link may spell otherwise: what tells the file and its content.
std::string_view withoutPath(std::string_view line) {
    size_t end = 0;
    for (int field = 0; field < 4 && end != std::string_view::npos; ++field) end = line.find(' ', end + (field > 0));
    return line.substr(0, end);
}

/// Whether two origins with their stamps name the same recipe and the same sources, by whatever paths.
bool isSameOrigin(std::string_view stored, std::string_view wanted) {
    if (stored == wanted) return true;
    const std::vector<std::string_view> storedLines = splitLines(stored);
    const std::vector<std::string_view> wantedLines = splitLines(wanted);
    if (storedLines.size() != wantedLines.size() || storedLines.size() < 2) return false;
    for (size_t index = 0; index < storedLines.size(); ++index) {
        const bool isSource = index > 0 && index + 1 < storedLines.size();
        const bool matches = isSource ? withoutPath(storedLines[index]) == withoutPath(wantedLines[index])
                                      : storedLines[index] == wantedLines[index];
        if (!matches) return false;
    }
    return true;
}

}  // namespace

bool isMadeFrom(const std::string& path, const std::optional<std::string>& origin) {
    const auto stamp = fileStamp(path);
    if (!origin || !stamp) return false;
    const auto stored = storedOrigin(path);
    return stored && isSameOrigin(*stored, originWithStamp(*origin, *stamp));
}

std::optional<std::string> recordedOrigin(const std::string& path) {
    const auto stored = storedOrigin(path);
    const auto stamp = fileStamp(path);
    if (!stored || !stamp) return std::nullopt;
    const std::string ending = originWithStamp("", *stamp);
    if (!stored->ends_with(ending)) return std::nullopt;
    return stored->substr(0, stored->size() - ending.size());
}

bool isCopyOf(const std::string& copy, const std::string& source) {
    if (isSameFile(copy, source)) return false;
    return isMadeFrom(copy, originOf({source}, "copy")) || (!storedOrigin(copy) && haveSameContent(copy, source));
}

bool recordOriginOf(const std::string& path, const std::string& origin) {
    const auto stamp = fileStamp(path);
    if (!stamp) return false;
    return storeOrigin(path, -1, originWithStamp(origin, *stamp));
}

AtomicFile::AtomicFile(std::string path, Access access) : path_(std::move(path)) {
    if (path_.find('\0') != std::string::npos) throw WriteError("write", path_, EINVAL);
    struct stat earlier {};
    replaces_ = ::stat(path_.c_str(), &earlier) == 0;
    if (replaces_ && !S_ISREG(earlier.st_mode)) {
        throw WriteError("write", path_, S_ISDIR(earlier.st_mode) ? "Is a directory" : "Not a regular file");
    }
    do {
        // Noted before it is made, and made under a hold, so that a stop in between cannot miss the file.
        if (!temporaryPath_.empty()) forgetTemporary(temporaryPath_);
        temporaryPath_ = joinPath(parentPath(path_), nextTemporaryName());
        noteTemporaryFile(temporaryPath_);
        const StopHold hold;
        descriptor_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             access == Access::usual ? 0666 : 0600);
    } while (descriptor_ < 0 && errno == EEXIST);
    if (descriptor_ < 0) {
        const int error = errno;
        forgetTemporary(temporaryPath_);
        throw WriteError("write", path_, error);
    }
    if (replaces_ && access == Access::usual) ::fchmod(descriptor_, (earlier.st_mode & 0777) | S_IWUSR);
}

AtomicFile::~AtomicFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_) ::unlink(temporaryPath_.c_str());
    forgetTemporary(temporaryPath_);
}

void AtomicFile::append(ByteView data) {
    writeAt(size_, data);
    size_ += data.size();
    startWritingOut();
}

void AtomicFile::startWritingOut() {
    // A file that replaces another is on the disk before it takes its name. What is appended goes to the disk in
    // stretches as it comes, rather than all at that sync, which then finds little left; a failure here is the sync's
    // to report.
    constexpr uint64_t stretch = uint64_t{4} << 20;
    if (!replaces_ || size_ - writtenOutTo_ < stretch) return;
    ::sync_file_range(descriptor_, static_cast<off_t>(writtenOutTo_), static_cast<off_t>(size_ - writtenOutTo_),
                      SYNC_FILE_RANGE_WRITE);
    writtenOutTo_ = size_;
}

void AtomicFile::appendFrom(const InputFile& source, uint64_t offset, uint64_t length) {
    while (length > 0) {
        auto from = static_cast<off_t>(offset);
        auto to = static_cast<off_t>(size_);
        const ssize_t count = ::copy_file_range(source.descriptor(), &from, descriptor_, &to, length, 0);
        if (count <= 0) break;  // The loop below either works or reports why not.
        offset += count;
        size_ += count;
        length -= count;
        startWritingOut();
    }
    for (Bytes block; length > 0; offset += block.size(), length -= block.size()) {
        block.resize(std::min<uint64_t>(length, copyBlockSize));
        source.readExactly(offset, block);
        append(block);
    }
}

void AtomicFile::writeAt(uint64_t offset, ByteView data) {
    if (const int error = writeAllAt(descriptor_, data, offset)) throw WriteError("write", path_, error);
}

void AtomicFile::commit() {
    if (modificationTime_) {
        constexpr int64_t nanoseconds = 1'000'000'000;
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(*modificationTime_ / nanoseconds),
                                    static_cast<long>(*modificationTime_ % nanoseconds)}};
        ::futimens(descriptor_, times);
    }
    if (origin_) {
        // Without a note the file is only never reused; its content stands.
        if (const auto stamp = fileStamp(temporaryPath_)) {
            storeOrigin(temporaryPath_, descriptor_, originWithStamp(*origin_, *stamp));
        }
    }
    if ((replaces_ && ::fdatasync(descriptor_) != 0) || ::close(std::exchange(descriptor_, -1)) != 0) {
        throw WriteError("write", path_, errno);
    }
    if (const int error = renameForRun(temporaryPath_, path_)) throw WriteError("write", path_, error);
    committed_ = true;
    forgetTemporary(temporaryPath_);
}

void writeFileAtomically(const std::string& path, ByteView content) {
    AtomicFile file(path);
    file.append(content);
    file.commit();
}

void writeFileAtomically(const std::string& path, std::string_view content) {
    writeFileAtomically(path, asBytes(content));
}

void copyFileAtomically(const std::string& source, const std::string& destination) {
    const InputFile input(source);
    AtomicFile output(destination);
    if (auto origin = originOf({source}, "copy")) output.recordOrigin(std::move(*origin));
    output.appendFrom(input, 0, input.size());
    if (const auto stamp = fileStamp(source)) output.keepModificationTime(stamp->modified);
    output.commit();
}

}  // namespace quorvel
