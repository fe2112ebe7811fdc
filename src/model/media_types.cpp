#include "model/media_types.hpp"

#include <algorithm>
#include <string>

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

bool hasExtension(std::string_view fileName) {
    const std::string extension = lowercaseExtension(fileName);
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto isLetterOrDigit = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); };
    return extension.size() >= 2 && extension.size() <= 5 && std::ranges::all_of(extension, isLetterOrDigit) &&
           std::ranges::any_of(extension, isLetter);
}

}  // namespace quorvel
