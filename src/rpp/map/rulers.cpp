#include "rpp/map/rulers.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "rpp/map/colors.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::map {
namespace {

bool isTempo(double bpm) { return std::isfinite(bpm) && bpm > 0; }

double projectTempo(const RPPProject& project) { return isTempo(project.tempo) ? project.tempo : defaultBPM; }

std::vector<RPPTempoPoint> usableTempoPoints(const RPPProject& project) {
    std::vector<RPPTempoPoint> points = project.tempoPoints;
    std::erase_if(points, [](const RPPTempoPoint& point) { return !std::isfinite(point.time) || !isTempo(point.bpm); });
    return points;
}

/// `meter` with those of the two numbers that are given, which means positive.
ZelMeterPoint withSignature(ZelMeterPoint meter, int64_t numerator, int64_t denominator) {
    if (numerator >= 1) meter.num = numerator;
    if (denominator >= 1) meter.denom = denominator;
    return meter;
}

int64_t barAt(int64_t tick, const ZelMeterPoint& meter) {
    return saturatingAdd(meter.bar, (tick - meter.tick) / ticksPerBar(meter));
}

std::vector<ZelMeterPoint> meterMap(const Mapping& mapping, std::vector<RPPTempoPoint> points) {
    std::ranges::stable_sort(points, {}, &RPPTempoPoint::time);
    const auto [numerator, denominator] = mapping.project.timeSignature;
    std::vector<ZelMeterPoint> meters;
    for (const RPPTempoPoint& point : points) {
        const auto tick = mapping.time.ticks(point.time);
        const ZelMeterPoint last = meters.empty() ? withSignature({}, numerator, denominator) : meters.back();
        ZelMeterPoint meter = withSignature(last, point.numerator, point.denominator);
        if (!tick || (!meters.empty() && meter == last)) continue;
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

void addMarker(Mapping& mapping, const RPPMarker& source, std::vector<ZelMarker>& markers) {
    const std::string name = source.name.empty() ? fmt::format("Marker {}", source.id) : source.name;
    const auto position = mapping.time.samples(source.position);
    if (!position) {
        return mapping.report.addWarning(
            "Marker skipped", {}, fmt::format("Marker '{}' (id {}) — its position is out of range", name, source.id));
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
    return {sampleRate, usableTempoPoints(project), projectTempo(project)};
}

void mapTempoAndMeter(const Mapping& mapping, ZelSession& session) {
    std::vector<RPPTempoPoint> points = usableTempoPoints(mapping.project);
    if (points.empty()) points.push_back({.bpm = projectTempo(mapping.project)});
    for (const RPPTempoPoint& point : points) {
        if (const auto tick = mapping.time.ticks(point.time))
            session.tempoMap.push_back({*tick, point.bpm, point.linear});
    }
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
