#include "rpp/map/rulers.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/repeat_allowance.hpp"
#include "model/value_ranges.hpp"
#include "rpp/map/colors.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

bool isTempo(double bpm) { return valueRanges::tempo.holds(bpm); }

double projectTempo(const RPPProject& project) { return isTempo(project.tempo) ? project.tempo : defaultBPM; }

/// No gradual change is written as more steps than this: a longer one takes several beats a step.
constexpr double maxRampSteps = 65536;

/// The seconds after its start at which a gradual change from `fromBPM` to `toBPM` over `seconds` has played `beats`
/// quarter notes: the tempo runs on a straight line in time, as in REAPER.
double rampTimeOfBeats(double fromBPM, double toBPM, double seconds, double beats) {
    const double a = (toBPM - fromBPM) / (120 * seconds);
    const double b = fromBPM / 60;
    // The root of a t² + b t = beats that starts at 0, in the form that stays exact as a goes to 0.
    return 2 * beats / (b + std::sqrt(std::max(b * b + 4 * a * beats, 0.0)));
}

/// The steps that hold a gradual change: each from a beat to the next at the tempo that plays that beat in its time,
/// so that every beat lies where REAPER plays it. The first keeps the change's own numbers. Empty where the change
/// changes nothing.
std::vector<RPPTempoPoint> rampSteps(const RPPTempoPoint& from, const RPPTempoPoint& to) {
    const double seconds = to.time - from.time;
    if (!(seconds > 0) || from.bpm == to.bpm) return {};
    const double beats = (from.bpm + to.bpm) * seconds / 120;
    const double beatsPerStep = std::max(1.0, std::ceil(beats / maxRampSteps));
    std::vector<RPPTempoPoint> steps;
    double startBeat = 0, startTime = 0;
    while (startBeat < beats) {
        const double endBeat = std::min(startBeat + beatsPerStep, beats);
        const double endTime = endBeat < beats ? rampTimeOfBeats(from.bpm, to.bpm, seconds, endBeat) : seconds;
        if (endTime <= startTime) break;
        RPPTempoPoint step = steps.empty() ? from : RPPTempoPoint{.linear = false};
        step.time = from.time + startTime;
        step.bpm = 60 * (endBeat - startBeat) / (endTime - startTime);
        step.gradual = false;
        steps.push_back(step);
        startBeat = endBeat;
        startTime = endTime;
    }
    return steps;
}

/// The points in time order, each gradual change as the steps that hold it, which the report names.
std::vector<RPPTempoPoint> steppingGradualChanges(std::vector<RPPTempoPoint> points, RPPPreflightReport* report) {
    if (std::ranges::none_of(points, &RPPTempoPoint::gradual)) return points;
    std::ranges::stable_sort(points, {}, &RPPTempoPoint::time);
    std::vector<RPPTempoPoint> stepped;
    RepeatAllowance steps;
    for (size_t index = 0; index < points.size(); ++index) {
        const RPPTempoPoint& point = points[index];
        // A change holds until the next one that lies later.
        size_t next = index + 1;
        while (next < points.size() && points[next].time <= point.time) ++next;
        std::vector<RPPTempoPoint> ramp =
            point.gradual && next < points.size() ? rampSteps(point, points[next]) : std::vector<RPPTempoPoint>{};
        if (ramp.empty()) {
            stepped.push_back(point);
            continue;
        }
        steps.take(std::ssize(ramp) - 1, fmt::format("The gradual tempo change at {:.3f}s", point.time),
                   "straighten the change into steps in Reaper");
        if (report) {
            report->addInfo("Tempo ramp", {std::nullopt, std::nullopt, point.time},
                            fmt::format("Gradual tempo change from {:g} BPM at {:.3f}s to {:g} BPM at {:.3f}s written "
                                        "as {} tempo steps — Pro Tools holds each tempo to the next; every beat "
                                        "lands where REAPER plays it",
                                        point.bpm, point.time, points[next].bpm, points[next].time, ramp.size()));
        }
        appendAll(stepped, std::move(ramp));
    }
    return stepped;
}

/// REAPER counts bars from the start of the project, at the project's tempo and time signature up to the first change,
/// and starts a bar at each time signature. Where the first change lies on a bar line of that grid or holds no time
/// signature, bar 1 stays at the start, with the project's tempo as a change there; otherwise the grid starts anew at
/// the change, which is bar 1 then, as when a session's bar 1 lay late.
std::vector<RPPTempoPoint> usableTempoPoints(const RPPProject& project, RPPPreflightReport* report = nullptr) {
    std::vector<RPPTempoPoint> points = project.tempoPoints;
    std::erase_if(points, [](const RPPTempoPoint& point) { return !std::isfinite(point.time) || !isTempo(point.bpm); });
    if (points.empty()) return points;
    const RPPTempoPoint first = *std::ranges::min_element(points, {}, &RPPTempoPoint::time);
    const bool startsABar = first.numerator >= 1 || first.denominator >= 1;
    const auto [numerator, denominator] = project.timeSignature;
    const double beatsPerBar =
        numerator >= 1 && denominator >= 1 ? 4 * static_cast<double>(numerator) / static_cast<double>(denominator) : 4;
    const double bars = first.time * projectTempo(project) / 60 / beatsPerBar;
    if (first.time > 0 && (!startsABar || std::abs(bars - std::round(bars)) < 1e-6)) {
        points.insert(points.begin(),
                      {.bpm = projectTempo(project), .numerator = numerator, .denominator = denominator});
    }
    return steppingGradualChanges(std::move(points), report);
}

/// `meter` with those of the two numbers that are given, which means positive.
ZelMeterPoint withSignature(ZelMeterPoint meter, int64_t numerator, int64_t denominator) {
    if (numerator >= 1) meter.num = numerator;
    if (denominator >= 1) meter.denom = denominator;
    return meter;
}

/// The bar that starts at `tick`: a time signature off the grid of the one before it cuts that bar short and starts
/// the next, in REAPER as in Pro Tools.
int64_t barAt(int64_t tick, const ZelMeterPoint& meter) {
    const int64_t barLength = ticksPerBar(meter);
    constexpr int64_t slack = ticksPerQuarterNote / 1000;  // what a time in seconds may round away
    const int64_t elapsed = saturatingSubtract(tick, meter.tick);
    return saturatingAdd(meter.bar, elapsed / barLength + (elapsed % barLength > slack ? 1 : 0));
}

/// Each point with a time signature is a meter event, even one that repeats the signature before it.
std::vector<ZelMeterPoint> meterMap(const Mapping& mapping, std::vector<RPPTempoPoint> points) {
    std::ranges::stable_sort(points, {}, &RPPTempoPoint::time);
    const auto [numerator, denominator] = mapping.project.timeSignature;
    std::vector<ZelMeterPoint> meters;
    for (const RPPTempoPoint& point : points) {
        const auto tick = mapping.time.ticks(point.time);
        const bool hasSignature = point.numerator >= 1 || point.denominator >= 1;
        if (!tick || (!meters.empty() && !hasSignature)) continue;
        const ZelMeterPoint last = meters.empty() ? withSignature({}, numerator, denominator) : meters.back();
        ZelMeterPoint meter = withSignature(last, point.numerator, point.denominator);
        if (!meters.empty() && *tick == last.tick) {
            meters.back() = meter;  // a later one at the same place holds
            continue;
        }
        meter.tick = *tick;
        if (!meters.empty()) meter.bar = barAt(*tick, last);
        meters.push_back(meter);
    }
    return meters;
}

/// A lane without a timebase of its own follows the project's.
bool isMusicalMarker(const RPPMarker& marker, const RPPProject& project) {
    const int64_t laneTimebase = valueOr(project.rulerLanes, marker.lane, -1);
    return laneTimebase >= 0 ? laneTimebase > 0 : project.timeLockMode > 0;
}

/// The session's bar 1 lies at the first change, which REAPER counts after the bars of the project's own grid.
void reportBarsCountedFromTheFirstChange(Mapping& mapping, double firstChange) {
    const auto [numerator, denominator] = mapping.project.timeSignature;
    const double beatsPerBar =
        numerator >= 1 && denominator >= 1 ? 4 * static_cast<double>(numerator) / static_cast<double>(denominator) : 4;
    const double barsBefore = std::ceil(firstChange * projectTempo(mapping.project) / 60 / beatsPerBar);
    if (!(barsBefore >= 1 && barsBefore < 1e9)) return;
    const auto reaperBar = static_cast<int64_t>(barsBefore) + 1;
    mapping.report.addWarning(
        "Bar numbers", {},
        fmt::format(
            "the project's first tempo change, at {:.3f} s, starts REAPER's bar {}, and the session numbers its "
            "bars from there: REAPER's bar {} is the session's bar 1, and every later bar is numbered {} lower "
            "in Pro Tools. Every tempo and meter change is at its REAPER time.",
            firstChange, reaperBar, reaperBar, reaperBar - 1));
}

void addMarker(Mapping& mapping, const RPPMarker& source, std::vector<ZelMarker>& markers) {
    // A number that does not read is no number to give the marker, and a position that does not read no place.
    if (!source.idReads) {
        const std::string name = source.name.empty() ? "" : fmt::format("'{}' ", source.name);
        return mapping.report.addWarning("Marker skipped", {},
                                         fmt::format("Marker {}— its number does not read, so it is left out", name));
    }
    const std::string name = source.name.empty() ? fmt::format("Marker {}", source.id) : source.name;
    const auto position = source.positionReads ? mapping.time.samples(source.position) : std::nullopt;
    if (!position) {
        return mapping.report.addWarning(
            "Marker skipped", {},
            fmt::format("Marker '{}' (id {}) — its position {}", name, source.id,
                        source.positionReads ? "is out of range" : "does not read, so it is left out"));
    }
    ZelMarker marker{.name = name, .position = *position, .number = source.id};
    if (source.color != 0) marker.color = markerColor(source.color);
    if (isMusicalMarker(source, mapping.project)) marker.tickPosition = mapping.time.ticks(source.position);
    markers.push_back(std::move(marker));
}

}  // namespace

TimeBase makeTimeBase(const RPPProject& project, int64_t sampleRate, RPPPreflightReport& report) {
    report.tempoBPM = projectTempo(project);
    report.timeSignature = fmt::format("{}/{}", project.timeSignature.num, project.timeSignature.denom);
    report.tempoPointCount = std::ssize(project.tempoPoints);
    if (!isTempo(project.tempo)) {
        report.addWarning("Tempo", {},
                          fmt::format("RPP says {} BPM, which is no tempo — using {}.", project.tempo, defaultBPM));
    }
    const auto unusable = std::ranges::find_if(project.tempoPoints, [](const RPPTempoPoint& point) {
        return !std::isfinite(point.time) || !isTempo(point.bpm);
    });
    if (unusable != project.tempoPoints.end()) {
        report.addWarning("Tempo", {},
                          fmt::format("A tempo change holds {} BPM at {} s, which no session holds — it is left out.",
                                      unusable->bpm, unusable->time));
    }
    return {sampleRate, usableTempoPoints(project, &report), projectTempo(project)};
}

void mapTempoAndMeter(Mapping& mapping, ZelSession& session) {
    std::vector<RPPTempoPoint> points = usableTempoPoints(mapping.project);
    if (points.empty()) points.push_back({.bpm = projectTempo(mapping.project)});
    for (const RPPTempoPoint& point : points) {
        if (const auto tick = mapping.time.ticks(point.time))
            session.tempoMap.push_back({*tick, point.bpm, point.linear});
    }
    // Tick 0 lies at the first change, where the project's bar 1 may not.
    const RPPTempoPoint first = *std::ranges::min_element(points, {}, &RPPTempoPoint::time);
    session.tickOriginSample = mapping.time.samples(first.time).value_or(0);
    if (session.tickOriginSample > 0) reportBarsCountedFromTheFirstChange(mapping, first.time);
    session.meterMap = meterMap(mapping, std::move(points));
}

std::vector<ZelMarker> mapMarkers(Mapping& mapping) {
    std::vector<ZelMarker> markers;
    std::unordered_set<int64_t> reportedRegions;
    for (const RPPMarker& marker : mapping.project.markers) {
        if (!marker.isRegion) {
            addMarker(mapping, marker, markers);
        } else if (reportedRegions.insert(marker.id).second) {
            // A region is two lines of one id, the second unnamed; one without a name is dropped all the same.
            const std::string name = marker.name.empty() ? "" : fmt::format("'{}' ", marker.name);
            mapping.report.addInfo("Region skipped", {},
                                   fmt::format("Region {}(id {}) — range markers not implemented", name, marker.id));
        }
    }
    return markers;
}

}  // namespace quorvel::rpp::map
