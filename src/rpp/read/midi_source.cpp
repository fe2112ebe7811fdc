/*
 * Replays the events of a MIDI source against a running tick to build notes and controller values.
 * Each event carries its distance from the one before, so dropped events must still advance the
 * clock. A note-on is held by channel and pitch until something ends it, and only then joins the
 * list of notes. When the chunk ends, the tick reached becomes the source's length and closes the
 * notes that still sound.
 */
#include "rpp/read/midi_source.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "model/midi.hpp"
#include "support/base64.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

/// The upper half of a status byte.
namespace eventType {
constexpr int64_t noteOff = 0x8;
constexpr int64_t noteOn = 0x9;
constexpr int64_t polyPressure = 0xA;
constexpr int64_t controlChange = 0xB;
constexpr int64_t programChange = 0xC;
constexpr int64_t channelPressure = 0xD;
constexpr int64_t pitchBend = 0xE;
}  // namespace eventType

/// REAPER ends every source with this controller.
constexpr int64_t allNotesOff = 123;
constexpr int64_t pitchBendCentre = 8192;

/// Muted events, and text and system-exclusive events. They are not carried, but their time passes.
constexpr std::string_view droppedEvents[] = {"Em", "em", "X", "x", "Xm", "xm"};
/// The system-exclusive and text events that are not muted.
constexpr std::string_view systemExclusiveEvents[] = {"X", "x"};

class MIDISourceReader {
public:
    RPPMIDISource read(LineCursor& lines) && {
        readChunk(
            lines, [&](const Statement& line) { readStatement(line); },
            [&](std::string_view opening) {
                // Without its "<", the opening line reads like any other event, with the keyword
                // first and the delta next.
                const Statement event(opening.substr(1));
                passDroppedEvent(event);
                if (!isOneOf(event.keyword(), systemExclusiveEvents)) return skipChunk(lines);
                // The encoded body may span several lines, so it is joined before decoding.
                std::string body;
                while (const auto line = lines.nextInChunk()) body += trimmed(*line);
                if (!isTextEvent(body)) ++source_.systemExclusiveEvents;
            });
        // A note that nothing ends sounds to the end of the source, where REAPER ends every note; one that begins
        // there plays nothing.
        for (auto& [key, note] : sounding_) {
            // A note held from tick 480 in a source that ends at 1920 gets length 1440. One that
            // starts at or after the end is left out, so no length of zero or less is stored.
            if (note.startTick >= tick_) continue;
            note.lengthTicks = tick_ - note.startTick;
            source_.notes.push_back(note);
        }
        source_.lengthTicks = tick_;
        return std::move(source_);
    }

private:
    void readStatement(const Statement& line) {
        const std::string_view keyword = line.keyword();
        if (keyword == "E" || keyword == "e") return readEvent(line);
        if (isOneOf(keyword, systemExclusiveEvents)) ++source_.systemExclusiveEvents;
        if (keyword == "HASDATA") line.read(2, source_.ticksPerQuarter);
        if (keyword == "POOLEDEVTS" && line.has(1)) source_.poolID = line.token(1);
        if (keyword == "FILE" && line.has(1)) source_.file = withFoldersParted(unquote(line.token(1)));
        // The tempo is taken only when the flag before it is nonzero.
        if (keyword == "IGNTEMPO" && line.integer(1).value_or(0) != 0) source_.ownTempo = line.real(2);
        if (keyword == "CHASE_CC_TAKEOFFS") source_.chasesControllers = line.integer(1).value_or(0) != 0;
        passDroppedEvent(line);
    }

    void passDroppedEvent(const Statement& line) {
        // A missing delta counts as 0, and the sum stops at the limits of the integer instead of
        // overflowing.
        if (isOneOf(line.keyword(), droppedEvents)) tick_ = saturatingAdd(tick_, line.integer(1).value_or(0));
    }

    /// A text event (a name, a lyric or a marker of the source), which plays nothing; its body is base64.
    static bool isTextEvent(std::string_view body) {
        constexpr uint8_t metaEvent = 0xFF;
        const auto bytes = decodeBase64(body);
        // The first decoded byte decides. A body that is empty or does not decode is not a text
        // event, so the caller counts it as system-exclusive.
        return bytes && !bytes->empty() && bytes->front() == metaEvent;
    }

    void readEvent(const Statement& line) {
        const auto delta = line.integer(1);
        // The delta is decimal, but the status and data bytes are hexadecimal.
        const auto status = parseHexInt(line.token(2));
        const auto first = parseHexInt(line.token(3));
        const auto second = parseHexInt(line.token(4));
        if (!delta || !status || !first || !second) return;
        // The clock moves before the event is added, because the event happens at the end of its
        // delta.
        tick_ = saturatingAdd(tick_, *delta);
        // The status byte holds the type above the channel: 0x91 is a note-on (9) for channel 1,
        // counted from 0.
        addEvent(*status >> 4, *status & 0xF, *first, *second);
    }

    void addEvent(int64_t type, int64_t channel, int64_t first, int64_t second) {
        const auto addControl = [&](int64_t kind, int64_t number, int64_t value) {
            source_.controls.push_back({tick_, kind, number, value, channel});
        };
        switch (type) {
            case eventType::noteOff: return endNote(channel, first);
            case eventType::noteOn:
                // The map holds one note per channel and pitch, so a repeated note-on first ends
                // the earlier note at this tick. A velocity of 0 does no more than that, which
                // makes it a note-off.
                endNote(channel, first);
                if (second > 0) sounding_[{channel, first}] = {tick_, 1, first, second, channel};
                return;
            case eventType::polyPressure: ++source_.polyPressureEvents; return;
            case eventType::controlChange:
                // The all-notes-off controller ends notes and is not kept among the controls.
                if (first != allNotesOff) return addControl(midiControllerType::controlChange, first, second);
                return endNotes(channel);
            case eventType::programChange: return addControl(midiControllerType::programChange, 0, first);
            case eventType::channelPressure: return addControl(midiControllerType::channelPressure, 0, first);
            case eventType::pitchBend:
                // The two data bytes form a 14-bit value with the high seven bits in the second:
                // 0x00 and 0x40 give 8192, stored as 0, and 0x7F twice gives 16383, stored as
                // 8191.
                return addControl(midiControllerType::pitchBend, 0,
                                  saturatingSubtract(second << 7 | first, pitchBendCentre));
            default: return;
        }
    }

    /// An all-notes-off, with which REAPER ends a source, ends every note of its channel that still sounds.
    void endNotes(int64_t channel) {
        // Keys sort by channel and then pitch, so the lowest possible pitch finds the channel's
        // first note.
        auto sounding = sounding_.lower_bound({channel, std::numeric_limits<int64_t>::min()});
        // The iterator steps on before endNote() removes the entry it stood on, since removal
        // would invalidate it.
        while (sounding != sounding_.end() && sounding->first.first == channel)
            endNote(channel, (sounding++)->first.second);
    }

    void endNote(int64_t channel, int64_t pitch) {
        // Extracting finds and removes the note in one step. A note-off for a key that is not
        // sounding finds nothing and is ignored.
        const auto entry = sounding_.extract({channel, pitch});
        if (!entry) return;
        RPPMIDINote& note = source_.notes.emplace_back(entry.mapped());
        // A note that ends on the tick where it began still gets a length of 1.
        note.lengthTicks = std::max<int64_t>(saturatingSubtract(tick_, note.startTick), 1);
    }

    RPPMIDISource source_;
    // The absolute position of the latest event, in ticks from the start of the source.
    int64_t tick_ = 0;
    std::map<std::pair<int64_t, int64_t>, RPPMIDINote> sounding_;  ///< By channel and pitch.
};

}  // namespace

RPPMIDISource parseMIDISource(LineCursor& lines) { return MIDISourceReader().read(lines); }

}  // namespace quorvel::rpp::read
