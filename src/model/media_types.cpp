/*
 * Judges a path by its text alone, without opening the file: two tests look its extension up in
 * fixed lists, and a third asks only whether the ending has the form of an extension.
 */
#include "model/media_types.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr std::string_view videoExtensions[] = {"mp4", "mov", "avi", "mkv", "m4v", "mxf"};
constexpr std::string_view audioExtensions[] = {"wav", "aif",  "aiff", "aifc", "bwf", "w64", "caf",
                                                "mp3", "flac", "ogg",  "opus", "m4a", "aac", "wv"};

/// Room for the longest of those extensions.
constexpr size_t extensionRoom = 8;

bool hasExtensionAmong(std::string_view path, std::span<const std::string_view> extensions) {
    const std::string_view extension = extensionIn(path);
    // This test must come before the copy, which would otherwise run past the eight characters of
    // the buffer. "WAV" is copied as "wav" and compared over its three characters only.
    if (extension.size() > extensionRoom) return false;
    std::array<char, extensionRoom> lowercase{};
    std::ranges::transform(extension, lowercase.begin(), lowercasedASCII);
    return isOneOf(std::string_view(lowercase.data(), extension.size()), extensions);
}

}  // namespace

bool isVideoPath(std::string_view path) { return hasExtensionAmong(path, videoExtensions); }

bool isAudioPath(std::string_view path) { return hasExtensionAmong(path, audioExtensions); }

bool hasExtension(std::string_view fileName) {
    const std::string_view extension = extensionIn(fileName);
    // The ranges are spelled out, so a letter outside ASCII counts as neither letter nor digit,
    // whatever the locale.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isLetterOrDigit = [&](char c) { return isLetter(c) || (c >= '0' && c <= '9'); };
    return extension.size() >= 2 && extension.size() <= 5 && std::ranges::all_of(extension, isLetterOrDigit) &&
           std::ranges::any_of(extension, isLetter);
}

}  // namespace quorvel
