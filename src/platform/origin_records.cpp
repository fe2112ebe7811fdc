#include "platform/origin_records.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

constexpr std::string_view recordName = folderRecordName;

/// Lines that a name no longer holds, beyond which the record is written again with the last of each.
constexpr size_t spareLines = 256;

/// What one folder's record held when it was last read, and the file as it was then.
struct FolderRecord {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    int64_t modified = 0;
    size_t lineCount = 0;
    std::map<std::string, std::string, std::less<>> values;
};

struct Records {
    std::mutex mutex;
    std::map<std::string, FolderRecord> folders;  ///< By the record's path.
    std::map<std::string, std::string> held;      ///< Values of temporary files, by their paths.
};

Records& records() {
    static Records all;
    return all;
}

std::string escaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            result += "\\\\";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += "\\t";
        } else {
            result += c;
        }
    }
    return result;
}

std::string unescaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            result += text[at];
            continue;
        }
        const char next = text[++at];
        result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return result;
}

std::string lineOf(std::string_view name, std::string_view value) {
    return escaped(name) + '\t' + escaped(value) + '\n';
}

int64_t modifiedOf(const struct stat& status) {
    constexpr int64_t nanoseconds = 1'000'000'000;
    return status.st_mtim.tv_sec * nanoseconds + status.st_mtim.tv_nsec;
}

bool isUnchanged(const FolderRecord& record, const struct stat& status) {
    return record.device == status.st_dev && record.inode == status.st_ino && record.size == status.st_size &&
           record.modified == modifiedOf(status);
}

void takeStatus(FolderRecord& record, const struct stat& status) {
    record.device = status.st_dev;
    record.inode = status.st_ino;
    record.size = status.st_size;
    record.modified = modifiedOf(status);
}

std::string readAll(int descriptor) {
    std::string text;
    char block[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t count = ::pread(descriptor, block, sizeof block, offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(block, static_cast<size_t>(count));
        offset += count;
    }
    return text;
}

/// Reads the record open as `descriptor`, which its caller has locked. A line cut short by a crash is passed over.
FolderRecord parse(int descriptor, const struct stat& status) {
    FolderRecord record;
    takeStatus(record, status);
    const std::string text = readAll(descriptor);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        const std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        record.values[unescaped(line.substr(0, tab))] = unescaped(line.substr(tab + 1));
        ++record.lineCount;
    }
    return record;
}

bool writeAll(int descriptor, std::string_view text, off_t offset) {
    return writeAllAt(descriptor, asBytes(text), static_cast<uint64_t>(offset)) == 0;
}

/// Writes the record again with the last value of each name whose file is still there, once most of its lines are
/// values that later lines replaced. In place, under the record's lock, so that no reader sees half of it.
void compact(int descriptor, FolderRecord& record, const std::string& folder) {
    if (record.lineCount <= 2 * record.values.size() + spareLines) return;
    std::erase_if(record.values, [&](const auto& entry) { return !fileExists(joinPath(folder, entry.first)); });
    std::string text;
    for (const auto& [name, value] : record.values) text += lineOf(name, value);
    if (::ftruncate(descriptor, 0) != 0 || !writeAll(descriptor, text, 0)) return;
    record.lineCount = record.values.size();
}

/// Opens the record and locks it, such that the file locked is the one at its path.
int openLocked(const std::string& path, int flags, int operation) {
    for (;;) {
        const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (descriptor < 0) return -1;
        while (::flock(descriptor, operation) != 0 && errno == EINTR) {
        }
        struct stat open {};
        struct stat there {};
        if (::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &there) == 0 && open.st_ino == there.st_ino &&
            open.st_dev == there.st_dev) {
            return descriptor;
        }
        ::close(descriptor);
    }
}

}  // namespace

bool isUnsupportedAttributeError(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

std::optional<std::string> originInFolderRecord(const std::string& path) {
    const std::string folder = parentPath(absolutePath(path));
    const std::string recordPath = joinPath(folder, recordName);
    struct stat status {};
    if (::stat(recordPath.c_str(), &status) != 0) return std::nullopt;
    Records& all = records();
    const std::lock_guard lock(all.mutex);
    FolderRecord& record = all.folders[recordPath];
    if (!isUnchanged(record, status)) {
        const int descriptor = openLocked(recordPath, O_RDONLY, LOCK_SH);
        if (descriptor < 0) return std::nullopt;
        if (::fstat(descriptor, &status) == 0) record = parse(descriptor, status);
        ::close(descriptor);
    }
    const auto found = record.values.find(lastPathComponent(path));
    if (found == record.values.end()) return std::nullopt;
    return found->second;
}

bool recordOriginInFolder(const std::string& path, const std::string& value) {
    const std::string folder = parentPath(absolutePath(path));
    const std::string recordPath = joinPath(folder, recordName);
    const std::string name = lastPathComponent(path);
    // Noted as the run's own when it is new, so that a run which keeps none of its files leaves no record either;
    // before the records are locked, since a run's files are noted under the lock that holds off a stop.
    int descriptor = ::open(recordPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        noteCreated(recordPath);
        ::close(descriptor);
    }
    Records& all = records();
    const std::lock_guard lock(all.mutex);
    descriptor = openLocked(recordPath, O_RDWR, LOCK_EX);
    if (descriptor < 0) return false;
    struct stat status {};
    FolderRecord& record = all.folders[recordPath];
    bool isWritten = ::fstat(descriptor, &status) == 0;
    if (isWritten && !isUnchanged(record, status)) record = parse(descriptor, status);
    isWritten = isWritten && writeAll(descriptor, lineOf(name, value), status.st_size);
    if (isWritten) {
        record.values[name] = value;
        ++record.lineCount;
        compact(descriptor, record, folder);
    }
    if (::fstat(descriptor, &status) == 0) {
        takeStatus(record, status);
    } else {
        record = {};
    }
    ::close(descriptor);
    return isWritten;
}

void holdOriginUntilNamed(const std::string& temporaryPath, std::string value) {
    Records& all = records();
    const std::lock_guard lock(all.mutex);
    all.held[temporaryPath] = std::move(value);
}

void nameHeldOrigin(const std::string& from, const std::string& to) {
    std::string value;
    {
        Records& all = records();
        const std::lock_guard lock(all.mutex);
        const auto found = all.held.find(from);
        if (found == all.held.end()) return;
        value = std::move(found->second);
        all.held.erase(found);
    }
    recordOriginInFolder(to, value);
}

void dropHeldOrigin(const std::string& temporaryPath) {
    Records& all = records();
    const std::lock_guard lock(all.mutex);
    all.held.erase(temporaryPath);
}

std::optional<std::string> heldOrigin(const std::string& temporaryPath) {
    Records& all = records();
    const std::lock_guard lock(all.mutex);
    const auto found = all.held.find(temporaryPath);
    if (found == all.held.end()) return std::nullopt;
    return found->second;
}

}  // namespace quorvel
