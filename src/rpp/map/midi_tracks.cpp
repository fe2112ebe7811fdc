#include "rpp/map/midi_tracks.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "model/covered_clips.hpp"
#include "rpp/map/automation.hpp"
#include "rpp/map/clips.hpp"
#include "rpp/map/inserts.hpp"
#include "rpp/map/lanes.hpp"
#include "rpp/map/track_mix.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// A looped item repeats its source at most this often; the report names one that would repeat it more.
constexpr int64_t mostRepeats = 4096;

/// The stretch of a source that an item plays, and, where the item loops, the repeats of it that follow.
class EventWindow {
public:
    EventWindow(const RPPMIDISource& source, double offsetInQuarters, int64_t length, bool loops)
        : resolution_(std::max<int64_t>(source.ticksPerQuarter, 1)),
          skipped_(saturatingTruncate(static_cast<double>(resolution_) * offsetInQuarters)),
          length_(length) {
        const int64_t end = endOfEvents(source);
        // A source repeats from its own end, which lies at or after its last note ends.
        if (loops && source.lengthTicks > 0 && source.lengthTicks >= end) period_ = source.lengthTicks;
        // A looped item's offset wraps round its source, and one that wraps into the silence after the last event
        // starts the item with that silence, before the next repeat. Where the item plays its source once, an offset
        // that lies beyond the last event is ignored.
        if (period_ > 0 && skipped_ > 0) skipped_ %= period_;
        if (period_ <= 0 && skipped_ >= end) skipped_ = 0;
    }

    int64_t sessionTicks(int64_t sourceTicks) const {
        return saturatingMultiply(sourceTicks, ticksPerQuarterNote) / resolution_;
    }

    /// Calls `use` with each place in the clip where a source tick plays: once, or once in each repeat.
    template <typename Use>
    void forEachClipTick(int64_t sourceTick, const Use& use) {
        if (period_ <= 0 || sourceTick >= period_) {
            const int64_t tick = sessionTicks(saturatingSubtract(sourceTick, skipped_));
            if (sourceTick >= skipped_ && tick < length_) use(tick);
            return;
        }
        for (int64_t repeat = sourceTick >= skipped_ ? 0 : 1;; ++repeat) {
            const int64_t tick = sessionTicks(
                saturatingSubtract(saturatingAdd(sourceTick, saturatingMultiply(repeat, period_)), skipped_));
            if (tick >= length_) return;
            if (repeat >= mostRepeats) {
                isCut_ = true;
                return;
            }
            use(tick);
        }
    }

    /// Whether the item loops its source more often than the clip repeats it.
    bool isCut() const { return isCut_; }

    /// Where in its source the clip starts, in source ticks.
    int64_t skipped() const { return skipped_; }

    /// How many notes and controller events the clip plays of the source's.
    int64_t uses(const RPPMIDISource& source) {
        int64_t count = 0;
        const auto add = [&](int64_t) { ++count; };
        for (const RPPMIDINote& note : source.notes) forEachClipTick(note.startTick, add);
        for (const RPPMIDICC& control : source.controls) forEachClipTick(control.tick, add);
        return count;
    }

private:
    static int64_t endOfEvents(const RPPMIDISource& source) {
        int64_t end = 0;
        for (const RPPMIDINote& note : source.notes)
            end = std::max(end, saturatingAdd(note.startTick, note.lengthTicks));
        for (const RPPMIDICC& control : source.controls) end = std::max(end, control.tick);
        return end;
    }

    int64_t resolution_;
    int64_t skipped_;
    int64_t length_;
    int64_t period_ = 0;  ///< The length of a repeat in source ticks; 0 where the item plays its source once.
    bool isCut_ = false;
};

void addNotes(const RPPMIDISource& source, EventWindow& window, ZelMIDIClip& clip) {
    for (const RPPMIDINote& note : source.notes) {
        window.forEachClipTick(note.startTick, [&](int64_t start) {
            const int64_t length =
                std::clamp<int64_t>(window.sessionTicks(note.lengthTicks), 1, clip.lengthTick - start);
            clip.notes.push_back({start, note.pitch, length, std::max<int64_t>(note.velocity, 1), note.channel});
        });
    }
    // Repeats add notes out of their order in time.
    if (clip.notes.size() > source.notes.size()) {
        std::ranges::stable_sort(clip.notes, {}, &ZelMIDINote::startTick);
    }
}

/// A controller has one lane on each channel that it is sent on, in the order of their first events. A source that
/// chases its controllers sends at the start of a take that starts into it the value that each holds there, such as a
/// sustain pedal held down or a program chosen before it, as REAPER does.
void addControllers(const RPPMIDISource& source, EventWindow& window, ZelMIDIClip& clip) {
    std::map<std::tuple<int64_t, int64_t, int64_t>, size_t> lanes;
    const auto add = [&](const RPPMIDICC& control, int64_t tick) {
        const auto [lane, isNew] =
            lanes.try_emplace({control.kind, control.number, control.channel}, clip.controllers.size());
        if (isNew) clip.controllers.push_back({control.kind, control.number, control.channel});
        clip.controllers[lane->second].breakpoints.push_back({tick, control.value});
    };
    if (source.chasesControllers && window.skipped() > 0 && clip.lengthTick > 0) {
        // Of the events before the take's start, the last of each lane holds there.
        std::vector<const RPPMIDICC*> held;
        std::map<std::tuple<int64_t, int64_t, int64_t>, size_t> heldLanes;
        for (const RPPMIDICC& control : source.controls) {
            if (control.tick >= window.skipped()) continue;
            const auto [lane, isNew] =
                heldLanes.try_emplace({control.kind, control.number, control.channel}, held.size());
            if (isNew) held.push_back(&control);
            held[lane->second] = &control;
        }
        for (const RPPMIDICC* control : held) add(*control, 0);
    }
    for (const RPPMIDICC& control : source.controls) {
        window.forEachClipTick(control.tick, [&](int64_t tick) { add(control, tick); });
    }
    for (ZelMIDIController& controller : clip.controllers) {
        std::ranges::stable_sort(controller.breakpoints, {}, &MIDIBreakpoint::tick);
    }
}

/// Names a source that keeps a tempo of its own, which its notes do not keep in the session: they are placed by the
/// project's tempo, as in REAPER when the source follows it. Where the two tempi agree over the item, nothing moves.
void reportOwnTempo(Mapping& mapping, const RPPItem& item, const ZelMIDIClip& clip, const SharedText& trackName) {
    const std::optional<double> bpm = item.midi.ownTempo;
    if (!bpm || !(item.length > 0)) return;
    constexpr double closeQuarters = 1e-3;
    const double projectQuarters = static_cast<double>(clip.lengthTick) / static_cast<double>(ticksPerQuarterNote);
    if (std::abs(projectQuarters - item.length * *bpm / 60) <= closeQuarters) return;
    mapping.report.addWarning(
        "MIDI tempo", {trackName, clip.name, item.position},
        fmt::format("MIDI source ignores the project tempo and plays at {:g} BPM — its notes are placed by the "
                    "project's tempo, so they play at other times; switch off 'Ignore project tempo' for the item "
                    "in Reaper first",
                    *bpm));
}

/// Names the polyphonic aftertouch and the system-exclusive events of a source, which no clip carries.
void reportUncarriedEvents(Mapping& mapping, const RPPMIDISource& source, const ZelMIDIClip& clip,
                           const SharedText& trackName, double position) {
    std::vector<std::string> kinds;
    if (source.polyPressureEvents > 0)
        kinds.push_back(counted(source.polyPressureEvents, "polyphonic aftertouch event"));
    if (source.systemExclusiveEvents > 0) {
        kinds.push_back(counted(source.systemExclusiveEvents, "system-exclusive event"));
    }
    if (kinds.empty()) return;
    mapping.report.addWarning("MIDI events", {trackName, clip.name, position},
                              fmt::format("{} of the MIDI source not carried — a clip holds notes, controllers, "
                                          "programs, channel pressure and pitch bends only",
                                          joined(kinds, " and ")));
}

/// Names a take that plays a MIDI file, which is not read: its clip holds none of the file's notes.
void reportUnreadFile(Mapping& mapping, const RPPItem& item, const ZelMIDIClip& clip, const SharedText& trackName) {
    if (item.midi.file.empty()) return;
    mapping.report.addWarning("MIDI file", {trackName, clip.name, item.position},
                              fmt::format("MIDI file '{}' not read — the clip holds none of its notes; convert the "
                                          "take to in-project MIDI in Reaper first",
                                          lastComponentIn(item.midi.file)));
}

std::optional<ZelMIDIClip> makeMIDIClip(Mapping& mapping, const RPPItem& item, const MIDIPool& pool,
                                        const SharedText& trackName) {
    const TimeBase& time = mapping.time;
    const auto start = time.ticks(item.position);
    const auto end = time.ticks(item.position + item.length);
    if (!start || !end) return std::nullopt;
    ZelMIDIClip clip{.name = item.name.empty() ? "MIDI" : item.name,
                     .positionTick = *start,
                     .lengthTick = std::max<int64_t>(saturatingSubtract(*end, *start), 0),
                     .muted = item.muted};
    reportDroppedMIDITakeSettings(mapping, trackName, clip.name, item);
    reportOwnTempo(mapping, item, clip, trackName);
    const RPPMIDISource& source = item.midi.hasEvents() ? item.midi : *valueOr(pool, item.midi.poolID, &item.midi);
    EventWindow window(source, item.startOffset2, clip.lengthTick, item.loop);
    // What the item holds itself it plays once at no cost; its repeats, and what it plays of another's events, are
    // taken from the allowance before they are made.
    const int64_t held = &source == &item.midi ? std::ssize(source.notes) + std::ssize(source.controls) : 0;
    mapping.repeats.take(
        window.uses(source) - held,
        fmt::format("The MIDI item '{}' on track '{}' at {:.3f}s", clip.name, trackName, item.position),
        "glue the item in Reaper");
    addNotes(source, window, clip);
    addControllers(source, window, clip);
    reportUncarriedEvents(mapping, source, clip, trackName, item.position);
    reportUnreadFile(mapping, item, clip, trackName);
    if (window.isCut()) {
        mapping.report.addWarning(
            "MIDI loop", {trackName, clip.name, item.position},
            fmt::format("Looped MIDI item's source repeated {} times, where REAPER repeats it to the item's end "
                        "at {:.3f}s — the notes after that are missing; glue the item in Reaper first",
                        mostRepeats, item.position + item.length));
    }
    return clip;
}

/// A lane that is only numbered is named after its track.
std::string playlistName(const RPPTrack& source, int64_t lane, const SharedText& trackName) {
    const std::string* given = elementAt(source.laneNames, lane);
    const std::string name = given ? *given : std::to_string(saturatingAdd(lane, 1));
    return !name.empty() && std::ranges::all_of(codePoints(name), isNumber) ? trackName + "." + name : name;
}

}  // namespace

bool playsThroughInstrument(const RPPTrack& track) {
    constexpr std::string_view instrumentTags[] = {"VSTi:", "VST3i:", "AUi:", "CLAPi:", "DXi:", "LV2i:"};
    return std::ranges::any_of(track.fx, [&](const RPPPlugin& plugin) {
        return std::ranges::any_of(instrumentTags, [&](std::string_view tag) { return plugin.name.starts_with(tag); });
    });
}

bool isMIDIOrInstrumentTrack(const RPPTrack& track) {
    return std::ranges::any_of(track.items, &RPPItem::isMIDI) || (track.notedAsInstrument && track.items.empty());
}

MIDIPool collectMIDIPool(const RPPProject& project) {
    MIDIPool pool;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            if (!item.midi.poolID.empty() && item.midi.hasEvents()) pool.try_emplace(item.midi.poolID, &item.midi);
        }
    }
    return pool;
}

ZelTrack makeMIDITrack(Mapping& mapping, const MIDIPool& pool, const RPPTrack& source, const SharedText& name) {
    const bool isInstrument = source.notedAsInstrument || playsThroughInstrument(source);
    ZelTrack track = makeTrack(mapping, source, name, isInstrument ? ZelTrackKind::instrument : ZelTrackKind::midi);
    if (isInstrument) {
        mapTrackMix(mapping, source, planLayout(mapping, source, name), track);
    } else {
        mapMute(source, mutePointsInTicks(source.muteEnvelope, mapping.time), track);
        // The track keeps no inserts, so its plug-ins are named here and not left out in silence; audio beside it
        // keeps them, and the session names them there.
        const bool hasAudio =
            std::ranges::any_of(source.items, [](const RPPItem& item) { return !item.isMIDI && !item.file.empty(); });
        if (const auto dropped = trackInserts(source.fx, mapping.time); !dropped.empty() && !hasAudio) {
            mapping.report.addWarning(
                "Plug-ins", {name},
                fmt::format("{} not carried — a Pro Tools MIDI track holds none: {}",
                            counted(dropped.size(), "plug-in"),
                            joined(mapped(dropped, [](const ZelInsert& insert) { return insert.name; }), ", ")));
        }
    }
    if (source.freeMode == freeModes::fixedLanes && mapping.options.playlistsFromLanes &&
        laneCount(source, source.laneNames.size()) > 1) {
        track.extras.edit().activePlaylistIndex = firstSoloedLane(source).value_or(0);
    }

    std::map<int64_t, std::vector<ZelMIDIClip>> otherLanes;
    std::vector<double> starts;  // Of the clips that play.
    for (const RPPItem& item : source.items) {
        // The audio items go to a track of their own beside this one.
        if (!item.isMIDI) continue;
        if (auto clip = makeMIDIClip(mapping, item, pool, name)) {
            const bool plays = !track.extras->activePlaylistIndex || item.lane == track.extras->activePlaylistIndex;
            if (plays) starts.push_back(item.position);
            (plays ? track.commonExtras.edit().midiClips.edit() : otherLanes[item.lane]).push_back(std::move(*clip));
        } else {
            reportItemOutOfRange(mapping, name, item);
        }
    }
    reportStackedMIDIClips(mapping.report, name, track.commonExtras->midiClips, starts);
    for (auto& [lane, clips] : otherLanes) {
        track.commonExtras.edit().midiPlaylists.push_back({playlistName(source, lane, name), std::move(clips)});
    }
    return track;
}

}  // namespace quorvel::rpp::map
