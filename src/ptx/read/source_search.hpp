#pragma once

#include <map>

#include "ptx/read/parser.hpp"

// Finding the audio of a session whose pool cannot be read or whose files were renamed.

namespace quorvel::ptx::read {

/// The names of WAV and AIFF files that are stored anywhere in the session, each once, in file order.
std::vector<std::string> scanAudioFileNames(const PTXParser& parser);

/// The names of the pool. When that cannot be read: the names that its bytes spell, whose order means nothing.
std::vector<std::string> listReferencedFileNames(const PTXParser& parser);

/// By file number, the name of the file in `folder` that carries the identity of that pool file.
std::map<int64_t, std::string> matchAudioFiles(const PTXParser& parser, const std::string& folder);

/// For a session whose pool cannot be read, the likely name at each place in it; an empty
/// text where there is none. Files in `audioFolder` that carry an identity anchor the names found by scanning.
std::vector<std::string> guessPoolFileNames(const PTXParser& parser, const std::optional<std::string>& audioFolder);

}  // namespace quorvel::ptx::read
