#pragma once

#include <string>
#include <vector>

#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// A file as a pool lists it.
struct ListedFile {
    std::string folder;  ///< Absolute and standardized.
    std::string name;
};

/// The records by which a pool says where its files lie.
struct PoolPaths {
    Bytes payload;                     ///< Of a `ContentType::pathList`.
    std::vector<int64_t> fileNumbers;  ///< The index of each file's record, which its pool entry repeats.
    int64_t folderCount = 0;
};

/// The absolute folder that holds a file.
std::string standardizedParentFolder(const std::string& path);

/// Lists each run of files that share a folder behind that folder, and then the way to each folder from its volume.
/// `typeCode` is the files' four-letter type as it is stored, backwards.
PoolPaths listPoolPaths(const std::vector<ListedFile>& files, std::string_view typeCode);

/// The block that names the volumes on which the files lie.
Bytes volumeListBlock(const std::vector<ListedFile>& files);

}  // namespace quorvel::ptx::write
