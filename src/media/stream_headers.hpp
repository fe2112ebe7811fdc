#pragma once

#include "media/probe.hpp"

namespace quorvel {

/// The first audio stream of a FLAC, Ogg Vorbis or MP3 file, as ffprobe would state it but for a lossy file's length,
/// which it only estimates, where the file's own headers tell all of that exactly: a FLAC file, an Ogg file whose first
/// stream is Vorbis, and an MP3 file that starts, after its tag, with two frames of Layer III that agree. Empty for any
/// other file, which only ffprobe can tell. An MP3 file is known by its extension too, as a frame header is too short
/// to tell one alone.
std::optional<ProbedAudioFormat> readStreamHeaders(const std::string& path);

}  // namespace quorvel
