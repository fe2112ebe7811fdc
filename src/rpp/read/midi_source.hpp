#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rpp/read/chunks.hpp"

namespace quorvel::rpp::read {

/// A note, in the ticks of its source.
struct RPPMIDINote {
    int64_t startTick = 0;
    int64_t lengthTicks = 1;
    int64_t pitch = 0;
    int64_t velocity = 0;
    int64_t channel = 0;
    bool operator==(const RPPMIDINote&) const = default;
};

/// A pitch bend, control change, program change or channel pressure.
struct RPPMIDICC {
    int64_t tick = 0;
    int64_t kind = 0;    ///< A `midiControllerType`.
    int64_t number = 0;  ///< The controller of a control change, else 0.
    int64_t value = 0;
    int64_t channel = 0;
    bool operator==(const RPPMIDICC&) const = default;
};

/// The MIDI data of a take. Of the sources that share a `poolID`, only one need hold the events.
struct RPPMIDISource {
    int64_t ticksPerQuarter = 960;
    std::vector<RPPMIDINote> notes;  ///< In the order in which they end.
    std::vector<RPPMIDICC> controls;
    std::string poolID;
    /// The MIDI file that the source plays where it keeps no events in the project, as written but with "/" for "\".
    std::string file;
    /// Where the source ends, at its last event, which REAPER writes as an all-notes-off: a looped item repeats it
    /// from there.
    int64_t lengthTicks = 0;
    /// The tempo that the source keeps, where it ignores the project's.
    std::optional<double> ownTempo;
    /// Whether a take that starts into the source sends, at its start, the value that each controller holds there.
    bool chasesControllers = false;
    /// The polyphonic aftertouch and system-exclusive events of the source, which are not carried; a text event plays
    /// nothing and is not counted.
    int64_t polyPressureEvents = 0;
    int64_t systemExclusiveEvents = 0;

    bool hasEvents() const { return !notes.empty() || !controls.empty(); }

    bool operator==(const RPPMIDISource&) const = default;
};

/// Reads the body of a MIDI source chunk. Muted events, and notes that neither a note-off nor an all-notes-off ends,
/// are left out.
RPPMIDISource parseMIDISource(LineCursor& lines);

}  // namespace quorvel::rpp::read
