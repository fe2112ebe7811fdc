#pragma once

#include "model/flat_session.hpp"
#include "ptx/read/parser.hpp"

namespace quorvel::ptx::read {

/// A named stretch of an audio file, a video file, a MIDI chunk or a clip group. Placements refer to it by its place
/// in its list.
struct PTXRegion {
    std::string name;
    int64_t sourceOffset = 0;  ///< Both in samples; in frames for video, in ticks for MIDI.
    int64_t length = 0;
    int64_t fileIndex = -1;
    std::optional<int64_t> channel;  ///< Of the audio file, from 0.
    int64_t gainIndex = -1;
    std::vector<format::Block> spans;  ///< The channels of a clip group.
};

/// The regions of one of the four lists. One that cannot be read keeps its place, and is empty.
std::vector<PTXRegion> readRegions(const PTXParser& parser, format::ContentType list, format::ContentType item);

/// The gain of the regions that refer to it: a constant, or an envelope.
struct ClipGainEntry {
    double gainDB = 0;
    std::vector<ClipGainBreakpoint> breakpoints;
};
std::vector<ClipGainEntry> readClipGainEntries(const PTXParser& parser);

}  // namespace quorvel::ptx::read
