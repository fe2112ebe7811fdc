#include "drp/archive.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

#include "drp/zip_library.hpp"
#include "platform/files.hpp"
#include "support/parallel.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

// A project's documents are XML, which DEFLATE packs to between a third and a thirtieth of its size. A document may
// unpack to `maxPacking` times what it takes in the archive, and all of them together to as many times the archive,
// but never to more than `maxDocument`; below `smallDocument` any packing is believed.
constexpr uint64_t maxPacking = 100;
constexpr uint64_t smallDocument = uint64_t{16} << 20;
constexpr uint64_t maxDocument = uint64_t{1} << 30;

/// The bytes of an archive, in memory or in a file, as libzip reads them.
struct ArchiveSource {
    ByteView memory;
    const InputFile* file = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    zip_error_t error{};

    zip_int64_t fail(int code) {
        error.zip_err = code;
        return -1;
    }

    zip_int64_t read(void* data, uint64_t length) {
        const uint64_t count = std::min(length, size - position);
        const MutableByteView into(static_cast<uint8_t*>(data), count);
        if (file) {
            try {
                file->readExactly(position, into);
            } catch (const FileError&) {
                return fail(ZIP_ER_READ);
            }
        } else if (count > 0) {
            std::memcpy(into.data(), memory.data() + position, count);
        }
        position += count;
        return static_cast<zip_int64_t>(count);
    }

    zip_int64_t seek(const void* data, uint64_t length) {
        if (length < sizeof(zip_source_args_seek_t)) return fail(ZIP_ER_INVAL);
        const auto* args = static_cast<const zip_source_args_seek_t*>(data);
        const auto base = args->whence == SEEK_SET ? 0 : args->whence == SEEK_CUR ? position : size;
        const auto target = static_cast<int64_t>(base) + args->offset;
        if (target < 0 || static_cast<uint64_t>(target) > size) return fail(ZIP_ER_INVAL);
        position = static_cast<uint64_t>(target);
        return 0;
    }

    zip_int64_t stat(void* data, uint64_t length) const {
        if (length < sizeof(zip_stat_t)) return -1;
        auto* stat = static_cast<zip_stat_t*>(data);
        *stat = zip_stat_t{};
        stat->index = ZIP_UINT64_MAX;
        stat->size = size;
        stat->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }

    zip_int64_t errorData(void* data, uint64_t length) const {
        if (length < 2 * sizeof(int)) return -1;
        const int codes[] = {error.zip_err, error.sys_err};
        std::memcpy(data, codes, sizeof(codes));
        return sizeof(codes);
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto& source = *static_cast<ArchiveSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN: source.position = 0; return 0;
            case ZIP_SOURCE_READ: return source.read(data, length);
            case ZIP_SOURCE_SEEK: return source.seek(data, length);
            case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source.position);
            case ZIP_SOURCE_STAT: return source.stat(data, length);
            case ZIP_SOURCE_ERROR: return source.errorData(data, length);
            // An empty file is no archive, not an empty one.
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
            case ZIP_SOURCE_ACCEPT_EMPTY:
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE: return 0;
            default: return source.fail(ZIP_ER_OPNOTSUPP);
        }
    }
};

std::string describe(const ZipLibrary& zip, int code) {
    zip_error_t error;
    zip.errorInitWithCode(&error, code);
    std::string text = zip.errorStrerror(&error);
    zip.errorFini(&error);
    return text;
}

[[noreturn]] void throwCorruptEntry(std::string_view entry) {
    throw DrpError(fmt::format("The Resolve archive is damaged or cut short at: {}", entry));
}

/// An archive that libzip has opened, with its central directory read and checked against the entries' own headers.
class OpenArchive {
public:
    OpenArchive(const ZipLibrary& zip, ArchiveSource& source) : zip_(zip) {
        zip_error_t error{};
        zip_source_t* input = zip.sourceFunctionCreate(&ArchiveSource::callback, &source, &error);
        if (!input) throw DrpError("Cannot read the Resolve archive: " + describe(zip, error.zip_err));
        archive_ = zip.openFromSource(input, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive_) {
            zip.sourceFree(input);
            if (error.zip_err == ZIP_ER_NOZIP || error.zip_err == ZIP_ER_EOF)
                throw DrpError("Not a Resolve project archive, or one that is cut short (no ZIP directory)");
            if (error.zip_err == ZIP_ER_EXISTS)
                throw DrpError("The Resolve archive is damaged: two of its entries have the same name");
            throw DrpError(fmt::format("The Resolve archive is damaged or cut short at: central directory ({})",
                                       describe(zip, error.zip_err)));
        }
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    ~OpenArchive() { zip_.discard(archive_); }

    uint64_t entryCount() const {
        return static_cast<uint64_t>(std::max<zip_int64_t>(zip_.getNumEntries(archive_, 0), 0));
    }

    zip_stat_t stat(uint64_t index) const {
        zip_stat_t stat{};
        if (zip_.statIndex(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            throwCorruptEntry("central directory");
        return stat;
    }

    /// The entry unpacked, which must be as long as the directory says and match its CRC-32.
    Bytes unpack(const zip_stat_t& stat, const std::string& path) const {
        Bytes bytes(stat.size);
        uint64_t filled = 0;
        unpackInto(
            stat, path,
            [&](MutableByteView& room) {
                room = MutableByteView(bytes).subspan(filled);
                return true;
            },
            [&](ByteView piece) { filled += piece.size(); });
        return bytes;
    }

    /// The same in pieces of at most `pieceSize` bytes, each handed to `take` as it is unpacked; the whole is checked
    /// once the last has been taken.
    void unpackInPieces(const zip_stat_t& stat, const std::string& path, size_t pieceSize,
                        const std::function<void(ByteView)>& take) const {
        // The next piece is unpacked on a thread of its own while the one before is taken, each into a room of its
        // own: a room is filled again once the piece after it has been taken up, for then the one in it is done with.
        const auto size = static_cast<size_t>(std::min<uint64_t>(pieceSize, stat.size));
        Bytes rooms[2] = {Bytes(size), Bytes(size)};
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<ByteView> ready;  // A piece unpacked that is not yet taken up.
        bool unpacked = false;          // Whether the unpacking has ended, well or not.
        bool stopped = false;           // Whether taking the pieces has failed.
        std::exception_ptr failure;
        Beside<void> unpacker = startBeside([&] {
            try {
                size_t next = 0;
                unpackInto(
                    stat, path,
                    [&](MutableByteView& room) {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return !ready || stopped; });
                        if (stopped) return false;
                        room = MutableByteView(rooms[next]);
                        next ^= 1;
                        return true;
                    },
                    [&](ByteView piece) {
                        const std::lock_guard lock(mutex);
                        ready = piece;
                        changed.notify_all();
                    });
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            unpacked = true;
            changed.notify_all();
        });
        for (;;) {
            ByteView piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ready || unpacked; });
                if (!ready) break;
                piece = *ready;
                ready.reset();
                changed.notify_all();
            }
            try {
                take(piece);
            } catch (...) {
                {
                    const std::lock_guard lock(mutex);
                    stopped = true;
                    changed.notify_all();
                }
                unpacker.wait();
                throw;
            }
        }
        unpacker.wait();
        if (failure) std::rethrow_exception(failure);
    }

    /// Up to `length` of the entry's first bytes, which nothing checks yet.
    Bytes head(const zip_stat_t& stat, const std::string& path, size_t length) const {
        zip_file_t* file = zip_.fopenIndex(archive_, stat.index, 0);
        if (!file) throwEntryError(zip_.errorCodeZip(zip_.getError(archive_)), path);
        Bytes bytes(static_cast<size_t>(std::min<uint64_t>(length, stat.size)));
        size_t filled = 0;
        zip_int64_t count = 0;
        while (filled < bytes.size() && (count = zip_.fread(file, bytes.data() + filled, bytes.size() - filled)) > 0)
            filled += static_cast<size_t>(count);
        const int code = count < 0 ? zip_.errorCodeZip(zip_.fileGetError(file)) : ZIP_ER_OK;
        zip_.fclose(file);
        if (code != ZIP_ER_OK) throwEntryError(code, path);
        bytes.resize(filled);
        return bytes;
    }

private:
    /// Unpacks the entry into the room that `roomFor` gives, handing each piece that it fills to `take`. The entry
    /// must be as long as the directory says and match its CRC-32.
    template <typename RoomFor>
    void unpackInto(const zip_stat_t& stat, const std::string& path, RoomFor roomFor,
                    const std::function<void(ByteView)>& take) const {
        zip_file_t* file = zip_.fopenIndex(archive_, stat.index, 0);
        if (!file) throwEntryError(zip_.errorCodeZip(zip_.getError(archive_)), path);
        uint64_t filled = 0;
        zip_int64_t count = 0;
        try {
            MutableByteView room;
            while (filled < stat.size && roomFor(room)) {
                const size_t wanted = static_cast<size_t>(std::min<uint64_t>(room.size(), stat.size - filled));
                size_t got = 0;
                while (got < wanted && (count = zip_.fread(file, room.data() + got, wanted - got)) > 0)
                    got += static_cast<size_t>(count);
                filled += got;
                if (got > 0) take(room.first(got));
                if (got < wanted) break;
            }
        } catch (...) {
            zip_.fclose(file);
            throw;
        }
        // Reading on to the end is what checks the CRC-32; a byte more than the directory says is damage too.
        uint8_t more = 0;
        if (count >= 0 && filled == stat.size) count = zip_.fread(file, &more, 1);
        const int code = count < 0 ? zip_.errorCodeZip(zip_.fileGetError(file)) : ZIP_ER_OK;
        zip_.fclose(file);
        if (code != ZIP_ER_OK) throwEntryError(code, path);
        if (filled != stat.size || count > 0) throwCorruptEntry(path);
    }

    [[noreturn]] void throwEntryError(int code, const std::string& path) const {
        if (code == ZIP_ER_CRC)
            throw DrpError(fmt::format("The Resolve archive is damaged: {} does not match its CRC-32", path));
        if (code == ZIP_ER_READ || code == ZIP_ER_EOF || code == ZIP_ER_INCONS || code == ZIP_ER_SEEK)
            throwCorruptEntry(path);
        throw DrpError(
            fmt::format("The Resolve archive is damaged: cannot decompress {} ({})", path, describe(zip_, code)));
    }

    const ZipLibrary& zip_;
    zip_t* archive_ = nullptr;
};

/// Refuses an entry that the project's reading cannot take, before anything of it is unpacked.
void checkEntry(const zip_stat_t& stat, const std::string& path, uint64_t unpackedBefore, uint64_t archiveSize) {
    if (stat.encryption_method != ZIP_EM_NONE)
        throw DrpError(fmt::format("The Resolve archive is encrypted, which a project never is, at: {}", path));
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
        throw DrpError(fmt::format("The Resolve archive uses the unsupported compression method {} for: {}",
                                   stat.comp_method, path));
    }
    const uint64_t limit = std::min(maxDocument, std::max(smallDocument, maxPacking * stat.comp_size));
    const uint64_t totalLimit = std::max(smallDocument, maxPacking * archiveSize);
    if (stat.size > limit || unpackedBefore + stat.size > totalLimit) {
        throw DrpError(fmt::format(
            "The Resolve archive is damaged or no project: {} would unpack to {} MiB, more than such a document can "
            "need",
            path, stat.size >> 20));
    }
}

}  // namespace

bool isProjectDocument(std::string_view path) {
    return path == "project.xml" || path.starts_with("MediaPool/") || path.starts_with("SeqContainer/");
}

/// The archive's bytes, libzip's view of them and the project's documents in it, which stay where they are.
struct ProjectArchive::Opened {
    std::optional<InputFile> file;
    ArchiveSource source;
    std::optional<OpenArchive> archive;
    std::vector<zip_stat_t> stats;
    std::vector<Document> documents;
    std::vector<std::string> renamed;

    /// A repaired name that another document has already is kept apart by a number before its extension.
    std::string nameOfItsOwn(std::string path, std::set<std::string>& taken) {
        if (taken.insert(path).second) return path;
        const size_t dot = path.rfind('.');
        const size_t stem = dot == std::string::npos || path.find('/', dot) != std::string::npos ? path.size() : dot;
        std::string own;
        int number = 1;
        do {
            own = fmt::format("{} ({}){}", path.substr(0, stem), ++number, path.substr(stem));
        } while (!taken.insert(own).second);
        renamed.push_back(
            fmt::format("Two documents of the archive are named {} once bytes that are no UTF-8 are "
                        "repaired; the second is read as {}.",
                        path, own));
        return own;
    }

    void open() {
        archive.emplace(zipLibrary(), source);
        uint64_t packed = 0;
        uint64_t unpacked = 0;
        std::set<std::string> taken;
        for (uint64_t index = 0, count = archive->entryCount(); index < count; ++index) {
            const zip_stat_t stat = archive->stat(index);
            std::string path = repairedUTF8(stat.name);
            if (path.ends_with('/') || !isProjectDocument(path)) continue;
            path = nameOfItsOwn(std::move(path), taken);
            // Entries that share their bytes could unpack to any size.
            packed += stat.comp_size;
            if (packed > source.size) throwCorruptEntry(path);
            checkEntry(stat, path, unpacked, source.size);
            unpacked += stat.size;
            stats.push_back(stat);
            documents.push_back({std::move(path), stat.size});
        }
    }
};

ProjectArchive::ProjectArchive(ByteView archive) : opened_(std::make_unique<Opened>()) {
    opened_->source = {.memory = archive, .size = archive.size()};
    opened_->open();
}

ProjectArchive::ProjectArchive(const std::string& path) : opened_(std::make_unique<Opened>()) {
    const InputFile& file = opened_->file.emplace(path);
    opened_->source = {.file = &file, .size = file.size()};
    opened_->open();
}

ProjectArchive::~ProjectArchive() = default;

const std::vector<ProjectArchive::Document>& ProjectArchive::documents() const { return opened_->documents; }

const std::vector<std::string>& ProjectArchive::renamedDocuments() const { return opened_->renamed; }

Bytes ProjectArchive::unpack(size_t index) const {
    return opened_->archive->unpack(opened_->stats.at(index), opened_->documents.at(index).path);
}

void ProjectArchive::unpackInPieces(size_t index, size_t pieceSize, const std::function<void(ByteView)>& take) const {
    opened_->archive->unpackInPieces(opened_->stats.at(index), opened_->documents.at(index).path, pieceSize, take);
}

Bytes ProjectArchive::head(size_t index, size_t length) const {
    return opened_->archive->head(opened_->stats.at(index), opened_->documents.at(index).path, length);
}

ArchiveEntries ProjectArchive::unpackAll(std::optional<size_t> except) const {
    ArchiveEntries entries;
    for (size_t index = 0; index < opened_->documents.size(); ++index) {
        if (index != except) entries[opened_->documents[index].path] = unpack(index);
    }
    return entries;
}

ArchiveEntries readZipEntries(ByteView archive) { return ProjectArchive(archive).unpackAll(); }

ArchiveEntries readZipFile(const std::string& path) { return ProjectArchive(path).unpackAll(); }

}  // namespace quorvel::drp
