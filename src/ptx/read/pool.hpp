#pragma once

#include <map>

#include "ptx/read/parser.hpp"

namespace quorvel::ptx::read {

/// One file of the audio or the video pool.
struct PTXPoolFile {
    std::string name;
    std::optional<std::string> path;  ///< Where it lay when the session was saved.
    std::optional<int64_t> frames;    ///< Of an audio file.
    std::optional<int64_t> channels;
};

/// The files in pool order. A region counts them from 0; their file numbers count from 1.
std::vector<PTXPoolFile> readAudioFiles(const PTXParser& parser);
std::vector<PTXPoolFile> readVideoFiles(const PTXParser& parser);

/// The names of `readAudioFiles`.
std::vector<std::string> readPoolFileNames(const PTXParser& parser);

/// By file number, the identity of each audio file that has one, as 16 hexadecimal digits.
std::map<int64_t, std::string> readAudioFileIDs(const PTXParser& parser);

/// The block that lists the audio files.
std::optional<format::Block> audioPathList(const PTXParser& parser);

}  // namespace quorvel::ptx::read
