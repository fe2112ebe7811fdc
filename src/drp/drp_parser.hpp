#pragma once

#include "drp/archive.hpp"
#include "drp/project/project_model.hpp"

namespace quorvel::drp::DrpParser {

/// Reads the project in a .drp file. Throws `FileError` or `DrpError`; within the documents, what cannot be read is
/// skipped, with a warning where sound is lost.
DrpProject parse(const std::string& filepath);

/// The same for an archive that is already unpacked. `filepath` only names it.
DrpProject parse(const ArchiveEntries& entries, const std::string& filepath);

}  // namespace quorvel::drp::DrpParser
