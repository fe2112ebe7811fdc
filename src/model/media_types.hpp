#pragma once

#include <string_view>

namespace quorvel {

/// Whether the path's extension, in any case, is that of a video file.
bool isVideoPath(std::string_view path);

/// Whether it is that of an audio file which the program reads or can have converted.
bool isAudioPath(std::string_view path);

}  // namespace quorvel
