#include "drp/archive.hpp"

#include <fmt/core.h>

#include "support/inflate.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

namespace endRecord {
constexpr std::string_view signature = "PK\5\6";
constexpr Field<uint16_t> entryCount{10};
constexpr Field<uint32_t> directoryOffset{16};
constexpr size_t length = 22;
constexpr size_t maxComment = 65535;
}  // namespace endRecord

namespace directoryHeader {
constexpr std::string_view signature = "PK\1\2";
constexpr Field<uint32_t> compressedSize{20};
constexpr Field<uint32_t> size{24};
constexpr Field<uint16_t> nameLength{28};
constexpr Field<uint16_t> extraLength{30};
constexpr Field<uint16_t> commentLength{32};
constexpr Field<uint32_t> localOffset{42};
constexpr size_t length = 46;
}  // namespace directoryHeader

namespace localHeader {
constexpr std::string_view signature = "PK\3\4";
constexpr Field<uint16_t> method{8};
constexpr Field<uint32_t> compressedSize{18};
constexpr Field<uint32_t> size{22};
constexpr Field<uint16_t> nameLength{26};
constexpr Field<uint16_t> extraLength{28};
constexpr size_t length = 30;
}  // namespace localHeader

/// Far more than the documents of any project, and still within the memory of the machines it runs on.
constexpr uint64_t maxUnpackedSize = uint64_t{4} << 30;

constexpr uint16_t storedMethod = 0;
constexpr uint16_t deflateMethod = 8;

/// An entry as it lies in the archive.
struct PackedEntry {
    uint16_t method;
    ByteView data;
    size_t size;
};

[[noreturn]] void throwCorruptEntry(std::string_view entry) {
    throw DrpError(fmt::format("The Resolve archive is damaged or cut short at: {}", entry));
}

ByteView bytesOf(std::string_view entry, ByteView archive, size_t offset, size_t length,
                 std::string_view signature = "") {
    const auto bytes = slice(archive, offset, length);
    if (!bytes || !matchesAt(*bytes, 0, signature)) throwCorruptEntry(entry);
    return *bytes;
}

ByteView findEndRecord(ByteView archive) {
    for (size_t comment = 0; comment <= endRecord::maxComment && endRecord::length + comment <= archive.size();
         ++comment) {
        const ByteView record = archive.last(endRecord::length + comment);
        if (matchesAt(record, 0, endRecord::signature)) return record;
    }
    throw DrpError("Not a Resolve project archive, or one that is cut short (no ZIP directory)");
}

PackedEntry locateEntry(ByteView archive, ByteView listing, const std::string& path) {
    const size_t offset = *readField(listing, directoryHeader::localOffset);
    const ByteView header = bytesOf(path, archive, offset, localHeader::length, localHeader::signature);
    size_t compressedSize = *readField(header, localHeader::compressedSize);
    size_t size = *readField(header, localHeader::size);
    // An entry that was written as a stream has its sizes only in the directory.
    if (compressedSize == 0) compressedSize = *readField(listing, directoryHeader::compressedSize);
    if (size == 0) size = *readField(listing, directoryHeader::size);

    const size_t start = offset + localHeader::length + *readField(header, localHeader::nameLength) +
                         *readField(header, localHeader::extraLength);
    return {*readField(header, localHeader::method), bytesOf(path, archive, start, compressedSize), size};
}

Bytes unpack(const PackedEntry& entry, const std::string& path) {
    if (entry.method == storedMethod) {
        if (entry.data.size() != entry.size) throwCorruptEntry(path);
        return toBytes(entry.data);
    }
    if (entry.method != deflateMethod) {
        throw DrpError(
            fmt::format("The Resolve archive uses the unsupported compression method {} for: {}", entry.method, path));
    }
    Inflated inflated = inflateBytes(entry.data, DeflateFraming::raw, entry.size);
    if (inflated.end != Inflated::End::complete || inflated.bytes.size() != entry.size) {
        throw DrpError(fmt::format("The Resolve archive is damaged: cannot decompress {}", path));
    }
    return std::move(inflated.bytes);
}

}  // namespace

ArchiveEntries readZipEntries(ByteView archive) {
    constexpr std::string_view directory = "central directory";
    const ByteView end = findEndRecord(archive);

    ArchiveEntries entries;
    size_t packedTotal = 0;
    uint64_t unpackedTotal = 0;
    size_t offset = *readField(end, endRecord::directoryOffset);
    for (size_t remaining = *readField(end, endRecord::entryCount); remaining > 0; --remaining) {
        const ByteView listing =
            bytesOf(directory, archive, offset, directoryHeader::length, directoryHeader::signature);
        const ByteView name =
            bytesOf(directory, archive, offset + listing.size(), *readField(listing, directoryHeader::nameLength));
        offset += listing.size() + name.size() + *readField(listing, directoryHeader::extraLength) +
                  *readField(listing, directoryHeader::commentLength);

        const std::string path = repairedUTF8(asText(name));
        if (path.ends_with('/')) continue;
        const PackedEntry entry = locateEntry(archive, listing, path);
        // Entries that share their bytes could unpack to any size.
        packedTotal += entry.data.size();
        if (packedTotal > archive.size()) throwCorruptEntry(path);
        unpackedTotal += entry.size;
        if (unpackedTotal > maxUnpackedSize) {
            throw DrpError(
                fmt::format("The Resolve archive would unpack to more than {} GiB, so it is damaged or no project: {}",
                            maxUnpackedSize >> 30, path));
        }
        entries[path] = unpack(entry, path);
    }
    return entries;
}

}  // namespace quorvel::drp
