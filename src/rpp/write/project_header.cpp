#include "rpp/write/project_header.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "rpp/read/reaper_codes.hpp"
#include "rpp/write/channel_codes.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

constexpr double defaultPanDepthDB = -3;

enum TimeBase { minutesAndSeconds = 0, measuresAndBeats = 2, timecode = 5 };

double projectTempo(const ZelSession& session) {
    return session.tempoMap.empty() ? session.tempo.value_or(defaultBPM) : session.tempoMap.front().bpm;
}

TimeBase timeBase(const Conversion& conversion) {
    switch (conversion.session.mainTimeScale.value_or(-1)) {
        case 0: return measuresAndBeats;
        case 1: return minutesAndSeconds;
        case 2: return timecode;
        default: break;
    }
    const auto isTickBased = [](const TrackEntry& entry) { return entry.track->isTickBasedRaw.value_or(false); };
    return std::ranges::any_of(conversion.entries, isTickBased) ? measuresAndBeats : timecode;
}

void writeTempoAndTimeMode(RPPElement project, const Conversion& conversion) {
    if (!conversion.toggles.tempoMapAndTimeSignature) {
        project.add("TEMPO", defaultBPM, 4, 4);
        return;
    }
    const ZelSession& session = conversion.session;
    const ZelMeterPoint meter = session.meterMap.empty() ? ZelMeterPoint() : session.meterMap.front();
    project.add("TEMPO", projectTempo(session), meter.num, meter.denom);

    if (!session.frameRate || !session.frameRate->isValid()) return;
    const read::TimeModeRate* rate = read::timeModeRateOfLabel(session.frameRate->label());
    if (!rate) {
        return logWarning(
            "The session's timecode runs at {}, which a project cannot name — it shows REAPER's own "
            "frame rate",
            session.frameRate->label());
    }
    project.add("TIMEMODE", int{timeBase(conversion)}, rate->code, 0, rate->framesPerSecond,
                static_cast<int64_t>(rate->kind), -1, 0, 0);
}

/// REAPER's master is as wide as the track or the output that it stands for, whatever wider buses play elsewhere;
/// without either, as wide as the widest bus.
int64_t masterChannelCount(const ZelSession& session, const HardwareOutputs& hardware) {
    if (const ZelTrack* master = hardware.mainMasterFader ? hardware.mainMasterFader : hardware.mainRoutingFolder) {
        return channelsOrStereo(master->format);
    }
    if (!hardware.masterChannels.empty()) return std::ssize(hardware.masterChannels);
    int64_t channels = 2;
    for (const ZelBus& bus : session.buses) channels = std::max(channels, channelsOrStereo(bus.format));
    return channels;
}

void writeMasterChannels(RPPElement project, const ZelSession& session, const HardwareOutputs& hardware) {
    const int64_t channels = masterChannelCount(session, hardware);
    if (channels > 2) project.add("MASTER_NCH", channels, channels);
}

/// The pan law that a project reads back as the session's pan depth. A project reads REAPER's 0 dB law, its
/// default, as -3 dB, and -3 dB itself as -4.5 dB, so -3 dB and shallower depths are written as 0 dB and only the
/// deeper ones as their own gain; each pass then keeps the law as it was.
double panLaw(const ZelSession& session) {
    const double depth = session.panDepthDB.value_or(defaultPanDepthDB);
    return depth >= defaultPanDepthDB ? 1.0 : linearGain(depth);
}

/// Markers have red and blue the other way round.
int64_t markerColor(const std::optional<RGB>& color) { return color ? colorValue({color->b, color->g, color->r}) : 0; }

void writeMarkers(RPPElement project, const Conversion& conversion) {
    const ZelSession& session = conversion.session;
    if (session.markers.empty()) return;
    const auto isTickBased = [](const ZelMarker& marker) { return marker.tickPosition.has_value(); };
    const bool anyTickBased = std::ranges::any_of(session.markers, isTickBased);
    const bool twoLanes = anyTickBased && !std::ranges::all_of(session.markers, isTickBased);
    project.add("RULERHEIGHT", twoLanes ? 97 : 76, 97);
    project.add("RULERLANE", 1, 4, "", 0, anyTickBased ? 2 : 0);
    if (twoLanes) project.add("RULERLANE", 2, 8, "", 0, 0);

    const TempoTimeline timeline(session.tempoMap, session.sampleRate, session.tickOriginSample);
    for (const ZelMarker& marker : session.markers) {
        const double time = isTickBased(marker) && session.tempoMap.size() >= 2
                                ? timeline.ticksToSeconds(*marker.tickPosition) + conversion.timeAt(0)
                                : conversion.timeAt(marker.position);
        // A range is a region, whose end is a second line of its number, unnamed.
        const bool isRange = marker.end && *marker.end > marker.position;
        const int64_t number = marker.number.value_or(0);
        project.add("MARKER", number, time, marker.name, isRange ? 1 : 0, markerColor(marker.color), 1, "B", makeGUID(),
                    0, twoLanes && !isTickBased(marker) ? 2 : 1);
        if (isRange) project.add("MARKER", number, conversion.timeAt(*marker.end), "", 1);
    }
}

/// A tempo or a meter change, or both, at one tick.
struct TempoChange {
    const ZelTempoPoint* tempo = nullptr;
    std::optional<ZelMeterPoint> meter;
};
using TempoChanges = std::map<int64_t, TempoChange>;

/// The meter that holds at a tick: the last change at or before it, 4/4 before the first.
ZelMeterPoint meterAt(const TempoChanges& changes, int64_t tick) {
    ZelMeterPoint meter;
    for (const auto& [at, change] : changes) {
        if (at > tick) break;
        if (change.meter) meter = *change.meter;
    }
    return meter;
}

/// REAPER's grid starts a bar at each time signature and counts bars from the start of the project. Where bar 1 does
/// not lie there, the first change carries its meter, so that the grid starts with it; one that lies before the start
/// moves on to the first bar line after it. Returns the first tick that REAPER can hold.
int64_t startTheGrid(TempoChanges& changes, const TempoTimeline& timeline, bool barOneIsLate) {
    const int64_t start = std::max(changes.begin()->first, timeline.secondsToTicks(0));
    ZelMeterPoint meter = meterAt(changes, start);
    const bool early = start > meter.tick;
    if (early) {
        const int64_t distance = saturatingSubtract(start, meter.tick);
        const int64_t bars = distance / ticksPerBar(meter) + (distance % ticksPerBar(meter) == 0 ? 0 : 1);
        const int64_t barLine = saturatingAdd(meter.tick, saturatingMultiply(bars, ticksPerBar(meter)));
        const auto next = changes.lower_bound(start);
        meter.tick = next == changes.end() ? barLine : std::min(barLine, next->first);
        meter.bar = saturatingAdd(meter.bar, meter.tick == barLine ? bars : bars - 1);
    }
    for (auto& [tick, change] : changes) {
        if (tick < start) change.meter.reset();
    }
    std::erase_if(changes, [](const auto& change) { return !change.second.tempo && !change.second.meter; });
    if (early || barOneIsLate) {
        TempoChange& first = changes[meter.tick];
        if (!first.meter) first.meter = meter;
    }
    return start;
}

/// The number of the bar that a meter change starts, in the session and in REAPER, which counts from the start of the
/// project.
struct MeterBar {
    int64_t bar = 0;
    int64_t barInREAPER = 0;
    double seconds = 0;
};

std::vector<MeterBar> barsInREAPER(const TempoChanges& changes, const TempoTimeline& timeline,
                                   const ZelSession& session) {
    const ZelMeterPoint projectMeter = session.meterMap.empty() ? ZelMeterPoint() : session.meterMap.front();
    const double barSeconds = 60.0 / projectTempo(session) * 4 * static_cast<double>(projectMeter.num) /
                              static_cast<double>(std::max<int64_t>(projectMeter.denom, 1));
    constexpr int64_t slack = ticksPerQuarterNote / 1000;  // what a time in seconds may round away
    std::vector<MeterBar> bars;
    const ZelMeterPoint* last = nullptr;
    int64_t barInREAPER = 1;
    for (const auto& [tick, change] : changes) {
        if (!change.meter) continue;
        const double seconds = std::max(timeline.ticksToSeconds(tick), 0.0);
        if (last) {
            const int64_t elapsed = saturatingSubtract(tick, last->tick);
            barInREAPER = saturatingAdd(barInREAPER,
                                        elapsed / ticksPerBar(*last) + (elapsed % ticksPerBar(*last) > slack ? 1 : 0));
        } else {
            // A tempo near zero puts a change beyond any count of bars.
            barInREAPER = saturatingAdd(barInREAPER, saturatingTruncate(std::ceil(seconds / barSeconds - 1e-6)));
        }
        bars.push_back({change.meter->bar, barInREAPER, seconds});
        last = &*change.meter;
    }
    return bars;
}

/// What the tempo envelope warns of where REAPER numbers the bars otherwise than the session, if it does.
std::optional<std::string> barNumbersText(const std::vector<MeterBar>& bars, const TempoTimeline& timeline) {
    const auto shiftOf = [](const MeterBar& each) { return each.barInREAPER - each.bar; };
    std::vector<std::string> named;
    size_t count = 0;
    for (const MeterBar& each : bars) {
        if (shiftOf(each) == 0 || ++count > 3) continue;
        named.push_back(fmt::format("bar {} at {:.3f} s is REAPER's bar {}", each.bar, each.seconds, each.barInREAPER));
    }
    if (count == 0) return std::nullopt;
    if (count > named.size()) named.push_back(fmt::format("{} more", count - named.size()));
    const int64_t shift = shiftOf(bars.front());
    const bool evenly = std::ranges::all_of(bars, [&](const MeterBar& each) { return shiftOf(each) == shift; });
    const double barOne = timeline.ticksToSeconds(0);
    const std::string why =
        barOne != 0 ? fmt::format(
                          "bar 1 of the session lies at {:.3f} s, and REAPER counts its bars from the start of "
                          "the project",
                          barOne)
                    : std::string("REAPER counts its bars from the start of the project and from each time signature");
    return fmt::format("Bar numbers: {}, so they {}: {}. Every tempo and meter change is at its time", why,
                       evenly ? fmt::format("run {} {} in REAPER", std::abs(shift), shift > 0 ? "higher" : "lower")
                              : std::string("differ in REAPER"),
                       joined(named, "; "));
}

/// Whether a project of the session needs a tempo envelope: more than one tempo or meter, or bar 1 not at its start.
bool needsTempoEnvelope(const ZelSession& session) {
    return session.tempoMap.size() >= 2 || session.meterMap.size() >= 2 || session.tickOriginSample != 0;
}

/// The session's tempo map, or its one tempo where it has none.
std::vector<ZelTempoPoint> tempoMapOf(const ZelSession& session) {
    return session.tempoMap.empty() ? std::vector{ZelTempoPoint{0, projectTempo(session)}} : session.tempoMap;
}

/// The tempo and meter changes of the envelope, the grid started as REAPER starts it; the first tick it holds.
std::pair<TempoChanges, int64_t> envelopeChanges(const ZelSession& session, const std::vector<ZelTempoPoint>& tempoMap,
                                                 const TempoTimeline& timeline) {
    TempoChanges changes;
    for (const ZelTempoPoint& point : tempoMap) changes[point.tick].tempo = &point;
    for (const ZelMeterPoint& point : session.meterMap) changes[point.tick].meter = point;
    const int64_t start = startTheGrid(changes, timeline, session.tickOriginSample != 0);
    return {std::move(changes), start};
}

void writeTempoEnvelope(RPPElement project, const ZelSession& session) {
    if (!needsTempoEnvelope(session)) return;
    double bpm = projectTempo(session);
    const auto tempoMap = tempoMapOf(session);
    const TempoTimeline timeline(tempoMap, session.sampleRate, session.tickOriginSample);
    const auto [changes, start] = envelopeChanges(session, tempoMap, timeline);

    const RPPElement envelope = project.addChild("TEMPOENVEX");
    envelope.add("ACT", 1, -1);
    envelope.add("VIS", 1, 0, 1);
    envelope.add("LANEHEIGHT", 0, 0);
    envelope.add("ARM", 1);
    envelope.add("DEFSHAPE", 1, -1, -1);
    for (const auto& [tick, change] : changes) {
        if (change.tempo) bpm = change.tempo->bpm;
        if (tick < start) continue;
        const double seconds = std::max(timeline.ticksToSeconds(tick), 0.0);
        if (const auto& meter = change.meter) {
            const int64_t signature = saturatingAdd(meter->num, saturatingMultiply(meter->denom, 0x10000));
            envelope.add("PT", seconds, bpm, 1, signature);
        } else {
            envelope.add("PT", seconds, bpm, 1);
        }
    }
    if (const auto text = barNumbersText(barsInREAPER(changes, timeline, session), timeline)) logWarningText(*text);
}

}  // namespace

std::optional<std::string> barNumbersWarning(const Conversion& conversion) {
    const ZelSession& session = conversion.session;
    if (!conversion.toggles.tempoMapAndTimeSignature || !needsTempoEnvelope(session)) return std::nullopt;
    const auto tempoMap = tempoMapOf(session);
    const TempoTimeline timeline(tempoMap, session.sampleRate, session.tickOriginSample);
    const TempoChanges changes = envelopeChanges(session, tempoMap, timeline).first;
    return barNumbersText(barsInREAPER(changes, timeline, session), timeline);
}

void writeProjectHeader(RPPElement project, const Conversion& conversion, const HardwareOutputs& hardware) {
    const ZelSession& session = conversion.session;
    project.add("SAMPLERATE", session.sampleRate, 0, 0);
    writeTempoAndTimeMode(project, conversion);
    if (session.startTcSeconds.value_or(0) != 0 && conversion.spotOffsetSamples == 0) {
        project.add("PROJOFFS", *session.startTcSeconds, 0, 0);
    }
    project.add("AUTOXFADE", 1);
    project.add("ENVATTACH", 1);
    project.add("PANLAW", panLaw(session));
    writeMasterChannels(project, session, hardware);
    if (conversion.toggles.trackMarkers) writeMarkers(project, conversion);
    if (conversion.toggles.tempoMapAndTimeSignature) writeTempoEnvelope(project, session);
}

}  // namespace quorvel::rpp::write
