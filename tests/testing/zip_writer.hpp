#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "support/bytes.hpp"

// ZIP archives written through libzip, for the tests, the benchmark and the fuzz seeds: the program itself only reads
// them.

namespace quorvel::test {

/// How an entry's content is packed.
enum class ZipPacking { deflated, stored };

/// An archive made entry by entry, in the order they are added.
class ZipWriter {
public:
    ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();

    /// An entry of this content, which is copied.
    void add(const std::string& name, ByteView content, ZipPacking packing = ZipPacking::deflated);

    /// An entry already deflated, which unpacks to `size` bytes of this CRC-32. The packed bytes are copied.
    void addDeflated(const std::string& name, ByteView packed, uint64_t size, uint32_t crc);

    /// The archive; throws `Error` when libzip cannot write it.
    Bytes finish() &&;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

/// An archive of deflated entries, in the order of their names.
Bytes zipOf(const std::map<std::string, Bytes>& entries);

/// The same archive with the sizes and CRC-32 of each entry only in its directory, as a writer that streams its
/// entries leaves their local headers. The archive has no comment.
Bytes withSizesOnlyInDirectory(Bytes archive);

}  // namespace quorvel::test
