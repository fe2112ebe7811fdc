#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

/// The project's documents in a ZIP archive, each checked against what such a document can need when the archive is
/// opened, and against its CRC-32 when it is unpacked. Throws `FileError` or `DrpError`.
class ProjectArchive {
public:
    struct Document {
        std::string path;
        uint64_t size = 0;  ///< Unpacked.
    };

    explicit ProjectArchive(ByteView archive);         ///< Which must outlive it.
    explicit ProjectArchive(const std::string& path);  ///< Read as its documents are unpacked.
    ProjectArchive(const ProjectArchive&) = delete;
    ProjectArchive& operator=(const ProjectArchive&) = delete;
    ~ProjectArchive();

    /// In the archive's order.
    const std::vector<Document>& documents() const;

    /// A line for each document whose name, once its bytes that are no UTF-8 were repaired, met that of another, and
    /// which was given a name of its own.
    const std::vector<std::string>& renamedDocuments() const;

    Bytes unpack(size_t index) const;

    /// Unpacks a document in pieces of at most `pieceSize` bytes, handing each to `take` as it comes, so that the
    /// document is never held whole; it is checked once the last piece has been taken.
    void unpackInPieces(size_t index, size_t pieceSize, const std::function<void(ByteView)>& take) const;

    /// Up to `length` of a document's first bytes, unchecked.
    Bytes head(size_t index, size_t length) const;

    /// All documents unpacked, but for the one at `except`.
    ArchiveEntries unpackAll(std::optional<size_t> except = std::nullopt) const;

private:
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

/// Unpacks the project's documents of a ZIP archive, each checked against its CRC-32 and refused when it would unpack
/// to more than such a document can need; throws `DrpError`.
ArchiveEntries readZipEntries(ByteView archive);

/// The same for the archive in a file, which is read as its documents are unpacked and never held whole. Throws
/// `FileError` or `DrpError`.
ArchiveEntries readZipFile(const std::string& path);

}  // namespace quorvel::drp
