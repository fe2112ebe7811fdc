#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "support/paths.hpp"

namespace quorvel {
namespace {

constexpr size_t copyBlockSize = 1 << 20;

std::string nextTemporaryName() {
    static std::atomic<uint64_t> counter = 0;
    return fmt::format(".quorvel-{}-{}.part", ::getpid(), counter++);
}

}  // namespace

AtomicFile::AtomicFile(std::string path, Access access) : path_(std::move(path)) {
    if (path_.find('\0') != std::string::npos) throw FileError("write", path_, EINVAL);
    struct stat earlier {};
    replaces_ = ::stat(path_.c_str(), &earlier) == 0;
    if (replaces_ && !S_ISREG(earlier.st_mode)) {
        throw FileError("write", path_, S_ISDIR(earlier.st_mode) ? "Is a directory" : "Not a regular file");
    }
    do {
        temporaryPath_ = joinPath(parentPath(path_), nextTemporaryName());
        descriptor_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                             access == Access::usual ? 0666 : 0600);
    } while (descriptor_ < 0 && errno == EEXIST);
    if (descriptor_ < 0) throw FileError("write", path_, errno);
    if (replaces_ && access == Access::usual) ::fchmod(descriptor_, (earlier.st_mode & 0777) | S_IWUSR);
}

AtomicFile::~AtomicFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_) ::unlink(temporaryPath_.c_str());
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
        if (count <= 0) throw FileError("write", path_, count < 0 ? errno : ENOSPC);
        data = data.subspan(count);
        offset += count;
    }
}

void AtomicFile::commit() {
    if ((replaces_ && ::fdatasync(descriptor_) != 0) || ::close(std::exchange(descriptor_, -1)) != 0 ||
        std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        throw FileError("write", path_, errno);
    }
    committed_ = true;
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
    output.appendFrom(input, 0, input.size());
    output.commit();
}

}  // namespace quorvel
