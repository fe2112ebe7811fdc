/*
 * Turns a clip's notes and controller breakpoints into the event lines of a REAPER MIDI source.
 * Each note becomes a note-on and a note-off, and each breakpoint of a known controller type one
 * channel message, all gathered in one list with absolute ticks at the chunk's resolution. The
 * list must be sorted before it is written, because a line holds only the distance from the event
 * before it. An all-notes-off at the clip's length closes the list.
 */
#include "rpp/write/midi_source.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <utility>

#include "support/numbers.hpp"
#include "timing/tempo.hpp"

namespace quorvel::rpp::write {
namespace {

constexpr int64_t chunkTicksPerQuarterNote = 960;
constexpr int64_t maxDataByte = 0x7F;
constexpr int64_t pitchBendCenter = 8192;
constexpr int64_t allNotesOff = 123;

// The upper four bits of a MIDI status byte. The lower four stay zero so that onChannel can put
// the channel there with a bitwise or.
enum Status {
    noteOff = 0x80,
    noteOn = 0x90,
    controlChange = 0xB0,
    programChange = 0xC0,
    channelPressure = 0xD0,
    pitchBend = 0xE0,
};

struct Event {
    int64_t tick;
    int64_t status;  ///< With the MIDI channel in its low four bits.
    int64_t data1;
    int64_t data2;
};

constexpr int64_t channelMask = 0x0F;

/// Events stay on the channel that they were recorded on; sessions that know no channel have them all on the first.
int64_t onChannel(Status status, int64_t channel) { return status | (channel & channelMask); }

bool isNoteOff(const Event& event) { return (event.status & ~channelMask) == noteOff; }

// The inner quotient must be exact, so the session's resolution has to be a whole multiple of 960.
// The outer division drops the remainder.
int64_t chunkTick(int64_t tick) { return tick / (ticksPerQuarterNote / chunkTicksPerQuarterNote); }

int64_t dataByte(int64_t value) { return std::clamp<int64_t>(value, 0, maxDataByte); }

void addNote(std::vector<Event>& events, const ZelMIDINote& note) {
    const int64_t start = chunkTick(note.startTick);
    // On the tick of its note-on, a note-off would be sorted ahead of it and leave the note hanging.
    const int64_t end = std::max(chunkTick(saturatingAdd(note.startTick, note.lengthTick)), start + 1);
    // MIDI takes a note-on of velocity 0 for a note-off, so the lowest velocity written is 1.
    events.push_back(
        {start, onChannel(noteOn, note.channel), dataByte(note.pitch), std::max<int64_t>(dataByte(note.velocity), 1)});
    events.push_back({end, onChannel(noteOff, note.channel), dataByte(note.pitch), 0});
}

std::optional<Event> controllerEvent(const ZelMIDIController& controller, const MIDIBreakpoint& point) {
    const int64_t tick = chunkTick(point.tick);
    const auto status = [&](Status kind) { return onChannel(kind, controller.channel); };
    switch (controller.ctrlType) {
        case midiControllerType::pitchBend: {
            // A bend travels as 14 bits in two data bytes, the low seven first. A value of 0
            // becomes 8192, written as 0 and 64; 8191 becomes 16383, written as 127 and 127.
            const int64_t bend = std::clamp(point.value, -pitchBendCenter, pitchBendCenter - 1) + pitchBendCenter;
            return Event{tick, status(pitchBend), bend & maxDataByte, bend >> 7};
        }
        case midiControllerType::controlChange:
            return Event{tick, status(controlChange), controller.ctrlNum & maxDataByte, dataByte(point.value)};
        case midiControllerType::programChange: return Event{tick, status(programChange), dataByte(point.value), 0};
        case midiControllerType::channelPressure: return Event{tick, status(channelPressure), dataByte(point.value), 0};
        // Breakpoints of other controller types leave no event, and orderedEvents passes over
        // them.
        default: return std::nullopt;
    }
}

std::vector<Event> orderedEvents(const ZelNestedClip& clip) {
    std::vector<Event> events;
    if (clip.extras->midiNotes) {
        for (const ZelMIDINote& note : *clip.extras->midiNotes) addNote(events, note);
    }
    if (clip.extras->midiControllers) {
        for (const ZelMIDIController& controller : *clip.extras->midiControllers) {
            for (const MIDIBreakpoint& point : controller.breakpoints) {
                if (const auto event = controllerEvent(controller, point)) events.push_back(*event);
            }
        }
    }
    // False sorts before true, so note-offs lead on a shared tick and a repeated pitch ends before
    // it is struck again. The stable sort leaves other events of one tick in the order they were
    // added.
    std::ranges::stable_sort(events, {}, [](const Event& event) { return std::pair(event.tick, !isNoteOff(event)); });
    return events;
}

}  // namespace

void writeMIDISource(RPPElement item, const ZelNestedClip& clip) {
    std::vector<Event> events = orderedEvents(clip);
    // Added after the sort so that it stays last whatever its tick, which is 0 for a clip without
    // a length.
    events.push_back({chunkTick(clip.extras->midiLengthTicks.value_or(0)), controlChange, allNotesOff, 0});

    const RPPElement source = item.addChild("SOURCE", "MIDI");
    source.add("HASDATA", 1, chunkTicksPerQuarterNote, "QN");
    int64_t previousTick = 0;
    for (const Event& event : events) {
        // The closing event can lie before the last note-off: 960 after 1920 would give -960,
        // which is written as 0.
        const int64_t delta = std::max<int64_t>(event.tick - std::exchange(previousTick, event.tick), 0);
        source.add(fmt::format("E {} {:02x} {:02x} {:02x}", delta, event.status, event.data1, event.data2));
    }
}

}  // namespace quorvel::rpp::write
