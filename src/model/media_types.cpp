#include "model/media_types.hpp"

#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

constexpr std::string_view videoExtensions[] = {"mp4", "mov", "avi", "mkv", "m4v", "mxf"};
constexpr std::string_view audioExtensions[] = {"wav", "aif",  "aiff", "aifc", "bwf", "w64", "caf",
                                                "mp3", "flac", "ogg",  "opus", "m4a", "aac", "wv"};

}  // namespace

bool isVideoPath(std::string_view path) { return isOneOf(lowercaseExtension(path), videoExtensions); }

bool isAudioPath(std::string_view path) { return isOneOf(lowercaseExtension(path), audioExtensions); }

}  // namespace quorvel
