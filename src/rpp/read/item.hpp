#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rpp/read/envelope.hpp"
#include "rpp/read/fx_chain.hpp"
#include "rpp/read/midi_source.hpp"

namespace quorvel::rpp::read {

/// A fade-in or fade-out, with REAPER's own shape and curve numbers.
struct RPPFade {
    double curve = 0;
    double shape = 0;
    double length = 0;

    bool operator==(const RPPFade&) const = default;
};

/// The part of a file that a section source plays, in seconds: it starts where the start offset's share of the
/// source starts, and a looped item repeats it.
struct RPPSection {
    double start = 0;
    double length = 0;
    double overlap = 0;  ///< How long REAPER blends each repeat of the section into the next.

    bool operator==(const RPPSection&) const = default;
};

/// A take's envelope other than its volume (its pan, pitch or mute), switched on and with points.
struct RPPOtherTakeEnvelope {
    std::string chunk;  ///< Such as PITCHENV.
    size_t pointCount = 0;

    bool operator==(const RPPOtherTakeEnvelope&) const = default;
};

/// One of the recordings that an item can play, each with a file, a speed and envelopes of its own.
struct RPPTake {
    std::string file;  ///< As written, but with "/" for "\". See `resolveMediaPath`.
    std::string name;
    double startOffset = 0;  ///< Seconds into the file.
    double volume = 1;       ///< The magnitude of the take's factor times the item's.
    double pan = 0;
    int64_t channelMode = 0;
    bool reversed = false;
    bool polarityInverted = false;
    bool hasAudioSource = false;  ///< Whether REAPER reads the file as audio, whatever its name.
    bool isMIDI = false;          ///< Whether its source is MIDI, which it holds in place of a file.
    bool hasTakeFX = false;
    bool hasStretchMarkers = false;
    double playRate = 1;
    double pitch = 0;
    int64_t preservePitch = 0;
    std::vector<RPPEnvPoint> takeVolumeEnvelope;  ///< In item time.
    std::vector<RPPOtherTakeEnvelope> otherEnvelopes;
    std::optional<RPPSection> section;

    bool operator==(const RPPTake&) const = default;
};

/// A take with the details that are kept only for the one that plays.
struct RPPActiveTake : RPPTake {
    std::vector<RPPPlugin> takeFX;
    RPPMIDISource midi;
    double startOffset2 = 0;  ///< The start offset of a MIDI source, in quarter notes.

    bool operator==(const RPPActiveTake&) const = default;
};

/// An item on a track. The inherited fields describe its active take.
struct RPPItem : RPPActiveTake {
    double position = 0;
    double length = 0;
    std::optional<int64_t> beat;  ///< The timebase.
    RPPFade fadeIn;
    RPPFade fadeOut;
    bool muted = false;
    bool loop = true;
    bool playsAllTakes = false;  ///< Whether every take sounds at once, not the active one alone.
    int64_t color = 0;           ///< Red in bits 16 to 23; 0 for none.
    std::vector<RPPTake> takes;  ///< Every take, the active one included.
    int64_t activeTakeIndex = 0;
    double lanePosition = 0;
    int64_t lane = 0;
    /// How far into the item, in seconds, the cut lies of the crossfade at its start, as this program notes it. A
    /// crossfade is an overlap to REAPER, which has no word for where the one clip ended and the next began.
    std::optional<double> crossfadeCut;

    size_t takeCount() const { return takes.size(); }

    bool operator==(const RPPItem&) const = default;
};

/// Reads the body of an ITEM chunk. The result has at least one take.
RPPItem parseItem(LineCursor& lines);

}  // namespace quorvel::rpp::read
