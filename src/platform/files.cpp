/*
 * Looks up, reads, compares, writes and removes files through system calls. Questions about a path
 * go through one stat helper and answer false or nullopt on failure, while reads and writes throw
 * an error that names the path. Whole-file reads and both content comparisons rest on `InputFile`,
 * which opens and measures a file once and then reads by offset, so that no read depends on where
 * another stopped. New folders, temporary folders and moves are also reported to the run's
 * records, and the order of each operation and its report matters.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/environment.hpp"
#include "platform/memory.hpp"
#include "platform/run_files.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

/// The system would cut such a path short and act on another file.
bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// A missing entry, a folder that may not be searched and a link that leads nowhere all come back
// as nullopt, so callers cannot tell them apart.
std::optional<struct stat> statusOf(const std::string& path) {
    struct stat status {};
    if (holdsNul(path) || ::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

template <typename Visit>
void forEachEntry(const std::string& folder, Visit visit) {
    // With an error code in place of exceptions, a folder that cannot be opened yields no entries,
    // and a failure midway ends the walk but keeps what was visited. The order is the system's
    // own, which is why both callers sort.
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        visit(*entry);
    }
}

template <typename Buffer>
Buffer readWhole(const std::string& path) {
    const InputFile file(path);
    Buffer content;
    // Memory that the system has not filled in yet would be filled a page at a time as the file is read into it.
    content.reserve(file.size());
    // Has to stand between the two calls around it: the memory exists once reserved, and resizing
    // within that capacity does not move it, so the pages filled here are the ones read into.
    fillPagesAhead(content.data(), file.size());
    content.resize(file.size());
    // The size is the one found at opening. Bytes appended since are left out, and a file that has
    // shrunk throws.
    file.readExactly(0, {reinterpret_cast<uint8_t*>(content.data()), content.size()});
    return content;
}

}  // namespace

FileError::FileError(std::string_view action, std::string_view path, int errorNumber)
    : FileError(action, path, std::generic_category().message(errorNumber)) {}

FileError::FileError(std::string_view action, std::string_view path, std::string_view reason)
    : Error(fmt::format("Cannot {} '{}': {}", action, path, reason)) {}

bool fileExists(const std::string& path) { return statusOf(path).has_value(); }

bool isRegularFile(const std::string& path) {
    const auto status = statusOf(path);
    return status && S_ISREG(status->st_mode);
}

bool isDirectory(const std::string& path) {
    const auto status = statusOf(path);
    return status && S_ISDIR(status->st_mode);
}

std::optional<uint64_t> fileSize(const std::string& path) {
    const auto status = statusOf(path);
    if (!status) return std::nullopt;
    return status->st_size;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    const auto status = statusOf(path);
    if (!status) return std::nullopt;
    // Inode numbers are unique only within one file system, so the device belongs to the identity.
    return FileIdentity{status->st_dev, status->st_ino};
}

PathStatus pathStatus(const std::string& path) {
    const auto status = statusOf(path);
    if (!status) return {};
    return {.exists = true,
            .isRegularFile = S_ISREG(status->st_mode),
            .identity = FileIdentity{status->st_dev, status->st_ino}};
}

bool isSameFile(const std::string& a, const std::string& b) {
    const auto identity = fileIdentity(a);
    // Without the first test, two missing paths would compare equal as two empty optionals.
    return identity && identity == fileIdentity(b);
}

namespace {

/// The path with each ".." taken as the system takes it: to the folder above the one that the path has reached, which
/// is not the one that its text names before it where that is a symbolic link to a folder elsewhere.
std::string withParentsAsTheSystemTakesThem(const std::string& path) {
    // A name such as "a..b" passes this test too, and the loop then keeps it as an ordinary
    // component.
    if (!contains(path, "..")) return path;
    std::string reached;
    for (const std::string_view component : splitSkippingEmpty(path, '/')) {
        if (component != "..") {
            reached += "/" + std::string(component);
            continue;
        }
        // Take "/a/link/../b" where /a/link leads to /c/d: the text names "/a", the system finds
        // "/c", and the result is "/c/b". Were link a plain folder, both would be "/a".
        const std::string named = parentPath(standardizedPath(reached.empty() ? "/" : reached));
        char* found = ::realpath((reached + "/..").c_str(), nullptr);
        // Where the path so far does not exist, the system finds nothing and the text decides.
        const std::string system = found ? std::string(found) : named;
        std::free(found);
        // Keeping the textual name where both are one folder leaves earlier links in the path as
        // they were spelled.
        reached = isSameFile(named, system) ? named : system;
        // The root is held as an empty string, so that the next component gives "/b" and not
        // "//b".
        if (reached == "/") reached.clear();
    }
    return reached.empty() ? "/" : reached;
}

}  // namespace

std::string absolutePath(const std::string& path) {
    // Standardizing comes last: folding ".." by text first would lose the link it follows.
    return standardizedPath(
        withParentsAsTheSystemTakesThem(isAbsolutePath(path) ? path : joinPath(currentDirectory(), path)));
}

Bytes readFile(const std::string& path) { return readWhole<Bytes>(path); }

std::string readTextFile(const std::string& path) { return readWhole<std::string>(path); }

UnclearedBytes readUnclearedFile(const std::string& path) { return readWhole<UnclearedBytes>(path); }

void createDirectories(const std::string& path) {
    if (path.empty() || isDirectory(path)) return;
    std::vector<std::string> missing;  // From the top down, for a run that leaves nothing behind to remove again.
    // Climbs to the nearest thing that exists. For /a/b/c with only /a there, the list becomes
    // /a/b, /a/b/c.
    for (std::string folder = absolutePath(path); !folder.empty() && !fileExists(folder);) {
        missing.insert(missing.begin(), folder);
        const std::string parent = parentPath(folder);
        if (parent == folder) break;
        folder = parent;
    }
    // This value stands only for a path with a NUL in it, for which nothing is attempted.
    std::error_code error = std::make_error_code(std::errc::invalid_argument);
    if (!holdsNul(path)) fs::create_directories(path, error);
    // Runs after a failure as well, since the upper folders may have been made before a lower one
    // was refused.
    for (const std::string& folder : missing) {
        if (isDirectory(folder)) noteCreated(folder);
    }
    if (isDirectory(path)) return;
    // A link that leads nowhere stands where a folder was to be, which the system calls "File exists".
    for (const std::string& folder : missing) {
        std::error_code unread;
        const fs::path target = fs::read_symlink(folder, unread);
        if (!unread) {
            throw WriteError(
                "create the folder", path,
                fmt::format("'{}' is a symbolic link to '{}', which does not exist", folder, target.string()));
        }
    }
    throw WriteError("create the folder", path, error ? error.value() : ENOTDIR);
}

// If 4 of 10 bytes at offset 100 are written, the next turn writes the other 6 at 104.
int writeAllAt(int descriptor, ByteView data, uint64_t offset) {
    while (!data.empty()) {
        const ssize_t count = ::pwrite(descriptor, data.data(), data.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return count < 0 ? errno : ENOSPC;
        data = data.subspan(static_cast<size_t>(count));
        offset += static_cast<uint64_t>(count);
    }
    return 0;
}

void writeInPlace(const std::string& path, const std::vector<std::pair<uint64_t, Bytes>>& pieces, bool syncs) {
    // Neither creates nor truncates, so a missing file is an error and bytes outside the pieces
    // survive. A symbolic link as the last component is refused.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) throw WriteError("write", path, errno);
    // Takes the error by value, before closing can change errno.
    const auto fail = [&](int error) {
        ::close(descriptor);
        throw WriteError("write", path, error);
    };
    for (const auto& [offset, bytes] : pieces) {
        // A failure here leaves the earlier pieces written.
        if (const int error = writeAllAt(descriptor, bytes, offset)) fail(error);
    }
    if (syncs && ::fdatasync(descriptor) != 0) fail(errno);
    // Some file systems report a failed write only on closing.
    if (::close(descriptor) != 0) throw WriteError("write", path, errno);
}

void moveFile(const std::string& source, const std::string& destination) {
    // The source is forgotten only after the rename, so a failed move leaves it on record.
    if (const int error = renameForRun(source, destination)) throw WriteError("write", destination, error);
    forgetTemporary(source);
}

bool removeAll(const std::string& path) {
    if (holdsNul(path)) return false;
    std::error_code error;
    // A path where nothing stands is no error, so the answer is true.
    fs::remove_all(path, error);
    return !error;
}

std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    forEachEntry(path, [&](const fs::directory_entry& entry) { names.push_back(entry.path().filename()); });
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> listFilesRecursively(const std::string& path) {
    std::vector<std::string> files;
    for (std::vector<std::string> folders{path}; !folders.empty();) {
        // Taken off the list before the visit, which may push to the same list and move its
        // elements.
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        forEachEntry(folder, [&](const fs::directory_entry& entry) {
            // Skipping a hidden folder leaves out all below it.
            if (entry.path().filename().native().starts_with('.')) return;
            std::error_code ignored;
            // Both type checks follow links: a link to a regular file is listed, while a linked
            // folder is not entered, which keeps a link to a parent from looping forever.
            if (entry.is_regular_file(ignored)) files.push_back(entry.path());
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) folders.push_back(entry.path());
        });
    }
    std::sort(files.begin(), files.end());
    return files;
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    if (holdsNul(path_)) throw FileError("read", path_, ENOENT);
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) throw FileError("read", path_, errno);
    struct stat status {};
    // Asks the open descriptor and not the path, so the file checked is the one that will be read.
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        throw FileError("read", path_, S_ISDIR(status.st_mode) ? "Is a directory" : "Not a regular file");
    }
    size_ = status.st_size;
}

// The source is left with -1, so only one of the two objects closes the descriptor.
InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

InputFile::~InputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

Bytes InputFile::read(uint64_t offset, size_t length) const {
    // With a size of 10, offset 8 and length 5 give 2 bytes, and offset 12 gives none. Comparing
    // first keeps the unsigned subtraction from wrapping.
    Bytes data(offset < size_ ? std::min<uint64_t>(length, size_ - offset) : 0);
    readExactly(offset, data);
    return data;
}

void InputFile::readExactly(uint64_t offset, MutableByteView buffer) const {
    while (!buffer.empty()) {
        const ssize_t count = ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw FileError("read", path_, errno);
        if (count == 0) throw FileError("read", path_, "The file ends too early");
        buffer = buffer.subspan(count);
        offset += count;
    }
}

TemporaryDirectory::TemporaryDirectory() : path_(joinPath(temporaryDirectory(), "quorvel-XXXXXX")) {
    const StopHold hold;  // A stop that came between would leave the folder behind.
    // Replaces the X's within `path_` itself, so the member holds the real name from here on.
    if (!::mkdtemp(path_.data())) throw FileError("create a folder in", temporaryDirectory(), errno);
    noteTemporary(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
    // Removed before it is forgotten, so that a stop in between still finds it on record.
    removeAll(path_);
    forgetTemporary(path_);
}

std::string TemporaryDirectory::operator/(std::string_view name) const { return joinPath(path_, name); }

std::optional<FileStamp> fileStamp(const std::string& path) {
    const auto status = statusOf(path);
    if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
    constexpr int64_t nanoseconds = 1'000'000'000;
    // A time of 2 s and 5 ns becomes 2,000,000,005.
    return FileStamp{static_cast<uint64_t>(status->st_size),
                     static_cast<int64_t>(status->st_mtim.tv_sec) * nanoseconds + status->st_mtim.tv_nsec};
}

bool haveSameContent(const std::string& a, const std::string& b) {
    // One file by two paths needs no reading, so this holds even where it may not be opened.
    if (isRegularFile(a) && isSameFile(a, b)) return true;
    try {
        const InputFile first(a);
        const InputFile second(b);
        if (first.size() != second.size()) return false;
        constexpr size_t blockSize = size_t{1} << 20;
        for (uint64_t offset = 0; offset < first.size(); offset += blockSize) {
            // `read` shortens the last block: 2.5 MiB is compared as 1, 1 and 0.5 MiB.
            if (first.read(offset, blockSize) != second.read(offset, blockSize)) return false;
        }
        return true;
    } catch (const FileError&) {
        return false;
    }
}

bool holdsExactly(const std::string& path, ByteView content) {
    struct stat status {};
    // lstat is what rules out a link, since opening the file below would follow one.
    if (holdsNul(path) || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<uint64_t>(status.st_size) != content.size()) {
        return false;
    }
    try {
        const InputFile file(path);
        if (file.size() != content.size()) return false;
        // Most sessions that differ do so near their start, so a small block finds it at once.
        constexpr size_t blockSize = size_t{1} << 16;
        // Empty content makes an empty block, and the loop, whose step is the block's size, is
        // never entered.
        Bytes block(std::min(blockSize, content.size()));
        for (uint64_t offset = 0; offset < content.size(); offset += block.size()) {
            const size_t length = std::min<uint64_t>(block.size(), content.size() - offset);
            const MutableByteView part = MutableByteView(block).first(length);
            file.readExactly(offset, part);
            if (!std::ranges::equal(part, content.subspan(offset, length))) return false;
        }
        return true;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace quorvel
