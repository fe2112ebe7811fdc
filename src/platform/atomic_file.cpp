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

#include "platform/run_files.hpp"
#include "support/paths.hpp"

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

/// The process that wrote a temporary file, read from its name: the prefix, a process number, a dash, a counter.
std::optional<pid_t> writerOf(std::string_view name) {
    if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) return std::nullopt;
    name = name.substr(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
    const auto number = [](std::string_view digits) -> std::optional<int32_t> {
        int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-') {
            return std::nullopt;
        }
        return value;
    };
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || !number(name.substr(dash + 1))) return std::nullopt;
    const auto process = number(name.substr(0, dash));
    if (!process || *process < 1) return std::nullopt;
    return static_cast<pid_t>(*process);
}

bool hasEnded(pid_t process) { return process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH; }

/// Once per folder and run, so that the cost is one listing however many files are written there.
void removeAbandonedFilesOnce(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        const std::lock_guard lock(mutex);
        if (!cleaned.insert(folder).second) return;
    }
    for (const std::string& path : abandonedTemporaryFiles(folder)) ::unlink(path.c_str());
}

std::optional<std::string> storedOrigin(const std::string& path) {
    std::string value(4096, '\0');
    const ssize_t length = ::getxattr(path.c_str(), originAttribute, value.data(), value.size());
    if (length < 0) return std::nullopt;
    value.resize(static_cast<size_t>(length));
    return value;
}

/// The origin and the file's own stamp, so that a file changed since it was written is not taken for what it was.
std::string originWithStamp(const std::string& origin, const FileStamp& stamp) {
    return fmt::format("{}\n= {} {}", origin, stamp.size, stamp.modified);
}

}  // namespace

std::vector<std::string> abandonedTemporaryFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& name : listDirectory(folder)) {
        const auto writer = writerOf(name);
        const std::string path = joinPath(folder, name);
        struct stat status {};
        if (writer && hasEnded(*writer) && ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            paths.push_back(path);
        }
    }
    return paths;
}

void removeAbandonedTemporaryFiles(const std::string& folder) { removeAbandonedFilesOnce(absolutePath(folder)); }

std::string newTemporaryPath(const std::string& folder) {
    removeAbandonedFilesOnce(absolutePath(folder));
    std::string path;
    struct stat status {};
    do {
        path = joinPath(folder, nextTemporaryName());
    } while (::lstat(path.c_str(), &status) == 0);
    noteTemporary(path);
    return path;
}

std::optional<std::string> originOf(const std::vector<std::string>& sources, std::string_view recipe) {
    std::string origin(recipe);
    for (const std::string& source : sources) {
        const auto stamp = fileStamp(source);
        if (!stamp) return std::nullopt;
        origin += fmt::format("\n{} {} {}", stamp->size, stamp->modified, absolutePath(source));
    }
    return origin;
}

bool isMadeFrom(const std::string& path, const std::optional<std::string>& origin) {
    const auto stamp = fileStamp(path);
    return origin && stamp && storedOrigin(path) == originWithStamp(*origin, *stamp);
}

bool isOutputOf(const std::string& path, const std::vector<std::string>& sources) {
    const auto stored = storedOrigin(path);
    const auto stamp = fileStamp(path);
    if (!stored || !stamp || sources.empty()) return false;
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= stored->size();) {
        const size_t end = std::min(stored->find('\n', start), stored->size());
        lines.push_back(std::string_view(*stored).substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() != sources.size() + 2 || lines.back() != fmt::format("= {} {}", stamp->size, stamp->modified)) {
        return false;
    }
    // Each source's line is its size, its time and its path, which has no line break but may have blanks. The same
    // sources in another order are still this conversion's, such as the members of a set that it now reads otherwise.
    std::multiset<std::string_view> recorded;
    for (const std::string_view line : std::span(lines).subspan(1, sources.size())) {
        const size_t second = line.find(' ', line.find(' ') + 1);
        if (second == std::string_view::npos) return false;
        recorded.insert(line.substr(second + 1));
    }
    std::vector<std::string> wanted = sources;
    for (std::string& source : wanted) source = absolutePath(source);
    return std::ranges::is_permutation(recorded, wanted);
}

bool recordOriginOf(const std::string& path, const std::string& origin) {
    const auto stamp = fileStamp(path);
    if (!stamp) return false;
    const std::string value = originWithStamp(origin, *stamp);
    return ::setxattr(path.c_str(), originAttribute, value.data(), value.size(), 0) == 0;
}

AtomicFile::AtomicFile(std::string path, Access access) : path_(std::move(path)) {
    if (path_.find('\0') != std::string::npos) throw WriteError("write", path_, EINVAL);
    struct stat earlier {};
    replaces_ = ::stat(path_.c_str(), &earlier) == 0;
    if (replaces_ && !S_ISREG(earlier.st_mode)) {
        throw WriteError("write", path_, S_ISDIR(earlier.st_mode) ? "Is a directory" : "Not a regular file");
    }
    removeAbandonedFilesOnce(absolutePath(parentPath(path_)));
    do {
        // Noted and made under one hold, so that a stop in between cannot miss the file.
        const StopHold hold;
        temporaryPath_ = joinPath(parentPath(path_), nextTemporaryName());
        noteTemporary(temporaryPath_);
        descriptor_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             access == Access::usual ? 0666 : 0600);
    } while (descriptor_ < 0 && errno == EEXIST);
    if (descriptor_ < 0) throw WriteError("write", path_, errno);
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
    }
    for (Bytes block; length > 0; offset += block.size(), length -= block.size()) {
        block.resize(std::min<uint64_t>(length, copyBlockSize));
        source.readExactly(offset, block);
        append(block);
    }
}

void AtomicFile::writeAt(uint64_t offset, ByteView data) {
    while (!data.empty()) {
        const ssize_t count = ::pwrite(descriptor_, data.data(), data.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw WriteError("write", path_, count < 0 ? errno : ENOSPC);
        data = data.subspan(count);
        offset += count;
    }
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
            const std::string value = originWithStamp(*origin_, *stamp);
            ::fsetxattr(descriptor_, originAttribute, value.data(), value.size(), 0);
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
