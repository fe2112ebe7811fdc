/*
 * Reads the tempo map, the meter map and the markers of a session, and converts musical and video
 * positions to samples. A `SessionClock` is built from the tempo map, the sample of tick 0 and the
 * session settings, so `PTXSessionInfo` has to be read first. `readMarkers` then needs that clock
 * to place its markers. Map entries with unusable values are dropped rather than reported.
 */
#include "ptx/read/rulers.hpp"

#include <cmath>

#include "ptx/format/session_layout.hpp"
#include "support/numbers.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

// The readers below dereference the fields of an entry without a test, so each record must hold
// the full `entryLength` bytes. A session without the map gives no entries.
std::vector<ByteView> mapEntries(const PTXParser& parser, ContentType type, size_t entryLength) {
    const auto map = parser.find(type);
    if (!map) return {};
    return readRecords(map->payload, mapEntryCount.end(), readOrZero(*map, mapEntryCount), entryLength);
}

int64_t readTick(ByteView entry, Field<int64_t> field) {
    // Stored ticks are counted from `tickOrigin`; an extreme value stays at the limit of the type
    // instead of overflowing.
    return saturatingSubtract(*readField(entry, field), tickOrigin);
}

std::optional<RGB> readMarkerColor(const Block& marker, size_t from) {
    const auto color = marker.child(ContentType::markerColor, from);
    if (!color || color->read(markerColor::isSet) != 1) return std::nullopt;
    return RGB{readOrZero(*color, markerColor::red), readOrZero(*color, markerColor::green),
               readOrZero(*color, markerColor::blue)};
}

std::optional<ZelMarker> readMarker(const Block& block, const SessionClock& clock) {
    const auto name = readName(block, markerEntry::name);
    // The end is read first and tested. The start is then dereferenced unchecked, which counts on
    // it lying in front of the end.
    const auto end = name ? readPosition(block, name->end + markerEntry::end) : std::nullopt;
    if (!end) return std::nullopt;
    const Position start = *readPosition(block, name->end + markerEntry::start);

    ZelMarker marker{.name = name->text,
                     .position = clock.toSamples(start),
                     .color = readMarkerColor(block, name->end + markerEntry::end + storedPosition::length),
                     .number = block.read(markerEntry::number)};
    // The tick is kept beside the sample only where the marker was stored in ticks.
    if (start.unit == PositionUnit::ticks) marker.tickPosition = start.value;
    // A marker gets an end only if that lies later than its start once both are in samples; equal
    // positions make it a plain point.
    if (clock.toSamples(*end) > marker.position) marker.end = clock.toSamples(*end);
    return marker;
}

}  // namespace

int64_t sampleOfTickZero(const PTXParser& parser) {
    const auto entries = mapEntries(parser, ContentType::tempoMap, tempoEntry::length);
    return entries.empty() ? 0 : *readField(entries.front(), tempoEntry::sample);
}

std::vector<ZelTempoPoint> readTempoMap(const PTXParser& parser) {
    std::vector<ZelTempoPoint> points;
    for (const ByteView entry : mapEntries(parser, ContentType::tempoMap, tempoEntry::length)) {
        const double bpm = *readField(entry, tempoEntry::bpm);
        // Infinity is greater than 0, so the sign test alone would let it through.
        if (std::isfinite(bpm) && bpm > 0) points.push_back({readTick(entry, tempoEntry::tick), bpm});
    }
    return points;
}

std::vector<ZelMeterPoint> readMeterMap(const PTXParser& parser) {
    // The result stays empty only if there is no meter map. A map whose entries were all dropped
    // gets the default point, just like one without entries.
    std::vector<ZelMeterPoint> points;
    for (const ByteView entry : mapEntries(parser, ContentType::meterMap, meterEntry::length)) {
        const ZelMeterPoint point{readTick(entry, meterEntry::tick), *readField(entry, meterEntry::bar),
                                  *readField(entry, meterEntry::numerator), *readField(entry, meterEntry::denominator)};
        if (point.num > 0 && point.denom > 0) points.push_back(point);
    }
    // A map without entries stands for 4/4 throughout.
    if (points.empty() && parser.find(ContentType::meterMap)) points.emplace_back();
    return points;
}

// Members are initialised in the order the class declares them; `timeline_` uses `sampleRate_` and
// so must stay declared behind it. A session without a frame rate takes the default of
// `ZelFrameRate`.
SessionClock::SessionClock(const PTXParser& parser, const PTXSessionInfo& info)
    : sampleRate_(info.sampleRate),
      framesPerSecond_(info.frameRate.value_or(ZelFrameRate{}).framesPerSecond()),
      timeline_(readTempoMap(parser), sampleRate_, sampleOfTickZero(parser)) {}

int64_t SessionClock::framesToSamples(int64_t frames) const {
    // At 48000 samples and 25 frames a second, frame 10 lies at sample 19200.
    return saturatingRound(
        samplesOfFrames(static_cast<double>(frames), static_cast<double>(sampleRate_), framesPerSecond_));
}

int64_t SessionClock::toSamples(Position position) const {
    switch (position.unit) {
        case PositionUnit::ticks: return ticksToSamples(position.value);
        case PositionUnit::frames: return framesToSamples(position.value);
        // Any other unit is taken to be samples already.
        default: return position.value;
    }
}

std::vector<ZelMarker> readMarkers(const PTXParser& parser, const SessionClock& clock) {
    std::vector<ZelMarker> markers;
    for (const Block& block : parser.items(ContentType::markerList, ContentType::marker)) {
        // An unreadable marker is left out, so places in the result can differ from those in the
        // stored list.
        if (auto marker = readMarker(block, clock)) markers.push_back(std::move(*marker));
    }
    return markers;
}

}  // namespace quorvel::ptx::read
