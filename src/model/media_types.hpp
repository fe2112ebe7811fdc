#pragma once

#include <string_view>

namespace quorvel {

/// Whether the path's extension, in any case, is that of a video file.
bool isVideoPath(std::string_view path);

/// Whether it is that of an audio file which the program reads or can have converted.
bool isAudioPath(std::string_view path);

/// Whether what follows the file name's last dot is an extension, as "wav" and "rx2" are and the "1_20sec" of
/// "5.1_20sec" and the "01" of "Take.01" are not: two to five letters and digits, with a letter. Older recordings
/// have names without one.
bool hasExtension(std::string_view fileName);

}  // namespace quorvel
