#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "model/zel_session.hpp"
#include "support/json.hpp"

// What `outsideFacts` and our own reader find in one session, in forms that compare.

namespace quorvel::test {

/// A track's name, and where something on it begins and ends, in samples.
using Spans = std::set<std::tuple<std::string, int64_t, int64_t>>;
/// A track's name, a lane's name, and the position of one of its points, in samples.
using LanePoints = std::set<std::tuple<std::string, std::string, int64_t>>;

/// The clips that play, audio and MIDI, one span for all the channels of a clip.
inline Spans outsideClips(const Json& facts) {
    Spans spans;
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& clip : track["clips"]) spans.emplace(track["name"], clip["start"], clip["end"]);
    }
    for (const Json& clip : facts["timeline"]["midiClips"]) spans.emplace(clip["track"], clip["start"], clip["end"]);
    return spans;
}

/// The same of our reader, of the playlists that the outside reader takes for those that play: each track's first.
inline Spans ourClips(const ZelSession& session, const Json& facts) {
    std::map<std::string, std::string> playing;
    for (const Json& track : facts["timeline"]["tracks"]) {
        if (!track["playlists"].empty()) playing.emplace(track["name"], track["playlists"][0]);
    }
    Spans spans;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            if (!clip.playlistName || clip.playlistName == playing[track.name.str()])
                spans.emplace(track.name.str(), clip.start, clip.end);
        }
    }
    return spans;
}

/// The points of the volume and mute lanes that move, of those in samples.
inline LanePoints outsideAutomation(const Json& facts) {
    LanePoints points;
    for (const Json& track : facts["mixer"]["tracks"]) {
        if (track["lanesInTicks"]) continue;
        for (const char* lane : {"volume", "mute"}) {
            if (track[lane].size() < 2) continue;
            for (const Json& point : track[lane]) points.emplace(track["name"], lane, point[0]);
        }
    }
    return points;
}

inline LanePoints ourAutomation(const ZelSession& session, const Json& facts) {
    std::set<std::string> inTicks;
    for (const Json& track : facts["mixer"]["tracks"]) {
        if (track["lanesInTicks"]) inTicks.insert(track["name"]);
    }
    LanePoints points;
    const auto add = [&](const SharedText& track, const char* lane, const auto& moves) {
        if (!moves || moves->size() < 2 || inTicks.contains(track.str())) return;
        for (const auto& point : *moves) points.emplace(track.str(), lane, point.pos);
    };
    for (const ZelTrack& track : session.tracks) {
        add(track.name, "volume", track.extras->volume);
        add(track.name, "mute", track.extras->mute);
    }
    return points;
}

}  // namespace quorvel::test
