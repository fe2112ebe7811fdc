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

/// The documents that a project is read from, by their paths in its archive. They are only ever held in memory.
using ArchiveEntries = std::map<std::string, Bytes>;

/// Whether a project is read from the entry at this path: "project.xml" and the documents under "MediaPool/" and
/// "SeqContainer/". Nothing else of an archive is unpacked.
bool isProjectDocument(std::string_view path);

/// Unpacks the project's documents of a ZIP archive, each checked against its CRC-32 and refused when it would unpack
/// to more than such a document can need; throws `DrpError`.
ArchiveEntries readZipEntries(ByteView archive);

/// The same for the archive in a file, which is read as its documents are unpacked and never held whole. Throws
/// `FileError` or `DrpError`.
ArchiveEntries readZipFile(const std::string& path);

}  // namespace quorvel::drp
