#include "testing/zip_writer.hpp"

#include <fmt/core.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <deque>

#include "support/error.hpp"

namespace quorvel::test {
namespace {

/// The fields of an entry's local header that a streaming writer leaves empty.
namespace localHeader {
constexpr Field<uint16_t> flags{6};
constexpr Field<uint32_t> crc{14};
constexpr Field<uint32_t> packedSize{18};
constexpr Field<uint32_t> size{22};
}  // namespace localHeader

/// An entry of the central directory.
namespace directoryEntry {
constexpr Field<uint16_t> flags{8};
constexpr Field<uint16_t> nameLength{28};
constexpr Field<uint16_t> extraLength{30};
constexpr Field<uint16_t> commentLength{32};
constexpr Field<uint32_t> localHeaderOffset{42};
constexpr size_t fixedSize = 46;
}  // namespace directoryEntry

/// The record that ends an archive without a comment.
namespace directoryEnd {
constexpr Field<uint32_t> signature{0};
constexpr uint32_t signatureValue = 0x06054b50;
constexpr Field<uint16_t> entries{10};
constexpr Field<uint32_t> directoryOffset{16};
constexpr size_t size = 22;
}  // namespace directoryEnd

/// The flag that says an entry's sizes and CRC-32 follow its data rather than stand in its local header.
constexpr uint16_t sizesAfterData = 1 << 3;

/// Every entry bears the same time, so that an archive of the same entries has the same bytes.
const std::time_t entryTime = [] {
    std::tm start{};
    start.tm_year = 80;
    start.tm_mday = 1;
    return std::mktime(&start);
}();

/// A source of bytes that are already deflated, which libzip copies as they are.
struct DeflatedSource {
    ByteView packed;
    uint64_t size = 0;
    uint32_t crc = 0;
    size_t read = 0;

    static zip_int64_t serve(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto& source = *static_cast<DeflatedSource*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN: source.read = 0; return 0;
            case ZIP_SOURCE_READ: {
                const size_t count = std::min<size_t>(length, source.packed.size() - source.read);
                std::copy_n(source.packed.begin() + static_cast<ptrdiff_t>(source.read), count,
                            static_cast<uint8_t*>(data));
                source.read += count;
                return static_cast<zip_int64_t>(count);
            }
            case ZIP_SOURCE_STAT: {
                auto* stat = static_cast<zip_stat_t*>(data);
                zip_stat_init(stat);
                stat->comp_method = ZIP_CM_DEFLATE;
                stat->comp_size = source.packed.size();
                stat->size = source.size;
                stat->crc = source.crc;
                stat->mtime = entryTime;
                stat->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
            case ZIP_SOURCE_ERROR:
            default: return 0;
        }
    }
};

}  // namespace

struct ZipWriter::Archive {
    zip_source_t* buffer = nullptr;
    zip_t* zip = nullptr;
    std::deque<Bytes> contents;  ///< What the entries' sources read from, until the archive is written.
    std::deque<DeflatedSource> deflated;

    ~Archive() {
        if (zip) zip_discard(zip);
        if (buffer) zip_source_free(buffer);
    }

    [[noreturn]] void fail(std::string_view doing) const {
        throw Error(fmt::format("Cannot {} a test archive: {}", doing, zip_strerror(zip)));
    }

    zip_uint64_t addEntry(const std::string& name, zip_source_t* source) {
        if (!source) fail("add to");
        // libzip takes a name that is no UTF-8 only as raw bytes, which is how damaged archives hold them.
        zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            fail("add to");
        }
        if (zip_file_set_mtime(zip, index, entryTime, 0) < 0) fail("date an entry of");
        return index;
    }
};

ZipWriter::ZipWriter() : archive_(std::make_unique<Archive>()) {
    zip_error_t error;
    zip_error_init(&error);
    archive_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (archive_->buffer) archive_->zip = zip_open_from_source(archive_->buffer, ZIP_TRUNCATE, &error);
    if (!archive_->zip) {
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error("Cannot make a test archive: " + reason);
    }
    // The buffer outlives the archive that is written into it.
    zip_source_keep(archive_->buffer);
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::add(const std::string& name, ByteView content, ZipPacking packing) {
    const Bytes& held = archive_->contents.emplace_back(content.begin(), content.end());
    const zip_uint64_t index = archive_->addEntry(name, zip_source_buffer(archive_->zip, held.data(), held.size(), 0));
    // Asked for by name, so that libzip does not store what deflating would not shrink.
    const zip_int32_t method = packing == ZipPacking::stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(archive_->zip, index, method, 0) < 0) archive_->fail("pack an entry of");
}

void ZipWriter::addDeflated(const std::string& name, ByteView packed, uint64_t size, uint32_t crc) {
    const Bytes& held = archive_->contents.emplace_back(packed.begin(), packed.end());
    DeflatedSource& source = archive_->deflated.emplace_back(DeflatedSource{held, size, crc});
    archive_->addEntry(name, zip_source_function(archive_->zip, &DeflatedSource::serve, &source));
}

Bytes ZipWriter::finish() && {
    // libzip writes no archive without entries: such an archive is only its end record.
    if (zip_get_num_entries(archive_->zip, 0) == 0) {
        Bytes end(directoryEnd::size);
        writeField(end, directoryEnd::signature, directoryEnd::signatureValue);
        return end;
    }
    if (zip_close(archive_->zip) != 0) archive_->fail("write");
    archive_->zip = nullptr;
    zip_source_t* buffer = archive_->buffer;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
        throw Error("Cannot read back a test archive");
    }
    Bytes archive(stat.size);
    const zip_int64_t read = zip_source_read(buffer, archive.data(), archive.size());
    zip_source_close(buffer);
    if (read != static_cast<zip_int64_t>(archive.size())) throw Error("Cannot read back a test archive");
    return archive;
}

Bytes zipOf(const std::map<std::string, Bytes>& entries) {
    ZipWriter writer;
    for (const auto& [name, content] : entries) writer.add(name, content);
    return std::move(writer).finish();
}

Bytes withSizesOnlyInDirectory(Bytes archive) {
    // What libzip wrote reads whole, so a field that is not there is a fault of this code.
    const auto read = [&](size_t record, auto field) {
        return readField(ByteView(archive), field.from(record)).value();
    };
    const auto setFlag = [&](size_t record, Field<uint16_t> flags) {
        writeField(archive, flags.from(record), read(record, flags) | sizesAfterData);
    };
    if (archive.size() < directoryEnd::size) throw Error("No archive to stream");
    const size_t end = archive.size() - directoryEnd::size;
    size_t entry = read(end, directoryEnd::directoryOffset);
    for (uint16_t i = 0, entries = read(end, directoryEnd::entries); i < entries; ++i) {
        const size_t local = read(entry, directoryEntry::localHeaderOffset);
        setFlag(local, localHeader::flags);
        setFlag(entry, directoryEntry::flags);
        for (const Field<uint32_t> field : {localHeader::crc, localHeader::packedSize, localHeader::size}) {
            writeField(archive, field.from(local), 0);
        }
        entry += directoryEntry::fixedSize + read(entry, directoryEntry::nameLength) +
                 read(entry, directoryEntry::extraLength) + read(entry, directoryEntry::commentLength);
    }
    return archive;
}

}  // namespace quorvel::test
