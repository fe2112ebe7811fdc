#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// What an audio file on disk says about itself. Nothing here throws, and all of it may run on several threads.

namespace quorvel::ptx::read {

/// The identity in a WAV, RF64 or AIFF file, as 16 hexadecimal digits like those that a session records.
std::optional<std::string> readAudioFileID(const std::string& path);

/// For each recorder channel of a poly file, its place among the file's channels. Both count from 1.
using IXMLChannelMap = std::map<int64_t, int64_t>;

/// The map in the iXML chunk of a WAV file, or in such a chunk's text; empty when there is none.
IXMLChannelMap readIXMLChannelMap(const std::string& path);
IXMLChannelMap parseIXMLChannelMap(std::string_view text);

}  // namespace quorvel::ptx::read
