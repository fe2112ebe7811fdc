#pragma once

#include <string_view>
#include <utility>

// The kinds of source chunk through which REAPER reads audio (`<SOURCE WAVE`, `<SOURCE MP3`, ...).

namespace quorvel::rpp::read {

/// The kind of the sources of every audio file that `audioSourceKinds` does not name.
constexpr std::string_view waveSourceKind = "WAVE";

/// The other kinds of audio source, by the extension of the file that REAPER reads through each.
constexpr std::pair<std::string_view, std::string_view> audioSourceKinds[] = {
    {"mp3", "MP3"}, {"flac", "FLAC"}, {"ogg", "VORBIS"}, {"opus", "OPUS"}, {"wv", "WAVPACK"}};

/// Whether REAPER reads a source of this kind as audio.
constexpr bool isAudioSourceKind(std::string_view kind) {
    if (kind == waveSourceKind) return true;
    for (const auto& [extension, audioKind] : audioSourceKinds) {
        if (kind == audioKind) return true;
    }
    return false;
}

}  // namespace quorvel::rpp::read
