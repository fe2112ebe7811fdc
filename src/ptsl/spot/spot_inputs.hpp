#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/report.hpp"
#include "model/session_spec.hpp"

// Spot material comes as the chunk texts a script copied out of a running REAPER. We wrap them in a small project
// and send that down the ordinary road from REAPER to Pro Tools, then trim the result for importing into an open
// session.

namespace quorvel::ptsl::spot::RPPToSpotSpec {

/// One REAPER track to spot.
struct SpotTrackInput {
    std::string targetName;                 ///< The name the track is known by in the small project.
    std::optional<std::string> trackChunk;  ///< The track's own chunk; its items are dropped.
    std::vector<std::string> itemChunks;    ///< The items to spot, in order.
    int64_t nchanHint = 2;                  ///< The channel count of a track that comes without a usable chunk.
};

/// The small project around the inputs.
std::string projectText(const std::vector<SpotTrackInput>& inputs, int64_t sampleRate);

/// The session spec of the inputs, mapped at `sampleRate` whatever their files say, with relative media paths taken
/// from `projectDir`, and passed through `prepareForSpot`. The mapping notes its warnings in `report`.
PTXSessionSpec makeThinSpec(const std::vector<SpotTrackInput>& inputs, int64_t sampleRate, RPPPreflightReport& report,
                            const std::optional<std::string>& projectDir = std::nullopt);

/// Keeps only what an import into an open session may carry: no folders, routing or control room, clips on the
/// sample timeline, and automation only where there are clips.
void prepareForSpot(PTXSessionSpec& spec);

/// `lane` held to the ranges: each range gets a point at either end with the lane's value there, and keeps the points
/// that lie inside it. A stepped lane holds the value of the last point at or before a position.
SpecLane restrictLane(const SpecLane& lane, const std::vector<std::pair<int64_t, int64_t>>& ranges, bool stepped);

/// The value of a lane at `x`. The lane holds at least one point.
int64_t laneValue(const std::vector<SpecPoint>& lane, int64_t x, bool stepped);

/// The name as a REAPER token: always quoted, on one line, with a quote character that the name does not hold.
std::string quoted(std::string_view name);

}  // namespace quorvel::ptsl::spot::RPPToSpotSpec

namespace quorvel::ptsl::spot::SpotMode {

/// Whether an item chunk plays a video file; spot mode carries audio only.
bool isVideoItem(std::string_view itemChunk);

/// Whether the take that an item chunk plays is MIDI, as the mapping reads it; spot mode carries audio only.
bool isMIDIItem(std::string_view itemChunk);

/// "2 MIDI clip(s) skipped — audio only for now.": what spot mode says of the items of a kind that it leaves out.
std::string skippedItemsWarning(int64_t count, std::string_view kind);

}  // namespace quorvel::ptsl::spot::SpotMode
