#pragma once

#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// A path as a session stores it: the name of its volume, then its components. A relative path counts from the
/// current folder.
std::vector<std::string> selfPathComponents(const std::string& path);

/// Makes the block in which the session records its own path name `outputPath`.
void writeSelfPathBlock(Bytes& image, const std::string& outputPath);

/// Puts the folder of `outputPath` into the record path of each audio strip that has room for it.
void rewriteSelfPath(Bytes& image, const std::string& outputPath);

}  // namespace quorvel::ptx::write
