#pragma once

#include <map>
#include <string>

#include "support/bytes.hpp"
#include "support/error.hpp"

namespace quorvel::drp {

/// An archive that cannot be read.
class DrpError : public Error {
public:
    using Error::Error;
};

/// The files of an archive, by their paths in it. They are only ever held in memory.
using ArchiveEntries = std::map<std::string, Bytes>;

/// Unpacks a ZIP archive of stored and DEFLATE entries; throws `DrpError`.
ArchiveEntries readZipEntries(ByteView archive);

}  // namespace quorvel::drp
