#pragma once

#include "ptx/read/pool.hpp"
#include "ptx/read/regions.hpp"

namespace quorvel::ptx::read {

/// The audio files that regions refer to, in pool order. Where the pool cannot be read, its names are guessed.
/// Clips know a file by its name alone, so of two different files on disk with one name, the later gets a new one.
std::vector<PTXPoolFile> resolveAudioFiles(const PTXParser& parser, const std::optional<std::string>& audioFolder);

/// Gives a channel to each region that stores none but is named for a recorder channel ("Take 1.A3") of a poly file.
void resolvePolyChannels(std::vector<PTXRegion>& regions, const std::vector<PTXPoolFile>& files,
                         const std::optional<std::string>& audioFolder);

/// The file at its recorded path, else the one in `folder`; when neither is there, whichever path is known.
std::string locatePoolFile(const PTXPoolFile& file, const std::optional<std::string>& folder);

}  // namespace quorvel::ptx::read
