#pragma once

#include "ptx/format/codes.hpp"
#include "ptx/read/parser.hpp"

namespace quorvel::ptx::read {

/// One track of the session.
struct PTXTrack {
    std::string name;        ///< No two tracks share it.
    std::string storedName;  ///< The same, unless the session lists a name twice.
    format::TrackKindCode kind = format::TrackKindCode::audio;
    std::string format;
    format::Identifier identifier{};
    bool isRoutingFolder = false;
    bool isHiddenInList = false;
    std::optional<format::Block> strip;

    bool holdsMIDI() const { return kind == format::TrackKindCode::midi || kind == format::TrackKindCode::instrument; }
};

/// The tracks in session order, each with its channel strip.
std::vector<PTXTrack> readTracks(const PTXParser& parser);

/// One of the `ptTrackType` texts.
const char* kindText(format::TrackKindCode kind);

/// The block that holds a strip's name, inserts, fader and sends: a child in some strips, the strip itself in others.
format::Block stripBody(const format::Block& strip);

}  // namespace quorvel::ptx::read
