/*
 * Recovers track automation by inflating the mixer state and sliding over its bytes in search of
 * plausible points. PointLocator first maps stretches of the state to audio tracks; the two
 * readers then test each offset, and hand what fits to the locator, which files it under the track
 * whose stretch contains it. Pairs of points at one position are marked as steps afterwards, and
 * the mute values are shifted last, because that shift skips the marked pairs. The project's
 * tracks and session settings must be filled in before this runs.
 */
#include "drp/project/fairlight.hpp"

#include <algorithm>
#include <cmath>

#include "drp/project/blob_decoding.hpp"
#include "drp/project/xml_scan.hpp"
#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "support/collections.hpp"
#include "support/inflate.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

// The state's structure is not known, so it is searched for records of a fixed shape.

namespace quorvel::drp {
namespace {

constexpr size_t maxStateSize = 8 << 20;
constexpr double ticksPerSecond = 14'112'000'000'000;
// Long enough for both kinds of point: the last closing zero of a fader point and the state of a
// mute point both end at byte 56. A slice of this length therefore lets the readers dereference
// their fields unchecked.
constexpr size_t pointLength = 56;

/// What opens the stretch of the state that belongs to one track.
namespace sectionMarker {
constexpr Field<uint32_t> tag{0};  ///< 3
constexpr Field<uint32_t> trackCode{4};
constexpr uint32_t firstCode = 9;
constexpr uint32_t lastCode = 31;
constexpr uint32_t notATrack = 15;
}  // namespace sectionMarker

namespace faderPoint {
constexpr Field<uint64_t> one{0};
constexpr Field<uint64_t> time{8};
constexpr Field<uint32_t> zero{16};
constexpr Field<uint32_t> parameter{24};
constexpr Field<double> value{32};  ///< From 0 to 1.
constexpr Field<uint64_t> closingZeros[] = {{40}, {48}};
constexpr uint32_t volume = 1;
constexpr uint32_t pan = 4;
}  // namespace faderPoint

namespace mutePoint {
constexpr Field<uint32_t> zeros[] = {{16}, {28}};
constexpr Field<uint64_t> time{20};
constexpr Field<uint32_t> variant{32};  ///< 0, 1 or 3
constexpr Field<uint32_t> two{36};
constexpr Field<uint32_t> state{52};  ///< Lies in the record of the next point.
constexpr size_t stride = 40;
}  // namespace mutePoint

/// Tells from its place in the state and its time where a point belongs.
class PointLocator {
public:
    // The state is needed during construction alone, but the session is kept by reference and the
    // tracks by pointer, so the project must outlive the locator and its track list must not
    // change meanwhile.
    PointLocator(ByteView state, const DrpProject& project) : session_(project.session) {
        std::vector<const DrpTrack*> tracks;
        for (const DrpTrack& track : project.tracks) {
            if (track.trackType == DrpTrack::TrackType::audio && !track.containerName) tracks.push_back(&track);
        }
        std::ranges::stable_sort(tracks, {}, &DrpTrack::index);

        using namespace sectionMarker;
        for (size_t at = 0; const auto code = readField(state, trackCode.from(at)); ++at) {
            if (readField(state, tag.from(at)) != 3 || *code < firstCode || *code > lastCode) continue;
            // Code 9 is the first audio track by index, code 10 the second. A code without a track
            // stores null, which ends the stretch of the track before it, so the points that
            // follow are dropped instead of being given to the wrong track.
            const auto* track = *code == notATrack ? nullptr : elementAt(tracks, *code - firstCode);
            trackFrom_[at] = track ? *track : nullptr;
        }
    }

    /// The position in samples; empty for a time so far from the timeline that the record is none.
    std::optional<int64_t> position(uint64_t ticks) const {
        const double seconds = static_cast<double>(ticks) / ticksPerSecond;
        // With a start of 3600 s and an end value of 100 s, times from 3600 to 3750 s pass; an end
        // below 60 s counts as 60 and gives a reach of 90 s.
        const double reach = std::round(1.5 * std::max(60.0, session_.timelineEndSeconds));
        const double start = session_.timelineStartSeconds;
        // Written as a negation so that a start that is not a number rejects the time as well.
        if (!(seconds >= std::floor(start) && seconds <= std::round(start) + reach)) return std::nullopt;
        return saturatingRound(static_cast<double>(session_.sampleRate) * seconds);
    }

    template <typename Value>
    void add(DrpAutomation<Value>& automation, size_t offset, int64_t position, Value value) const {
        // The entry at or before the offset is the one in force. Points are filed by track name,
        // so tracks of the same name share one list.
        const DrpTrack* track = std::prev(trackFrom_.upper_bound(offset))->second;
        if (track) automation[track->name].push_back({position, value});
    }

private:
    const DrpSession& session_;
    // The null entry at offset 0 covers what lies before the first marker and guarantees that the
    // lookup in add has a predecessor.
    std::map<size_t, const DrpTrack*> trackFrom_{{0, nullptr}};
};

template <typename T, size_t Count>
bool allZero(ByteView record, const Field<T> (&fields)[Count]) {
    return std::ranges::all_of(fields, [&](Field<T> field) { return readField(record, field) == T{0}; });
}

void readVolumeAndPanPoints(ByteView state, const PointLocator& locator, DrpProject& project) {
    using namespace faderPoint;
    for (size_t at = 0; const auto record = slice(state, at, pointLength); ++at) {
        if (readField(*record, one) != 1u || readField(*record, zero) != 0u || !allZero(*record, closingZeros))
            continue;
        const uint32_t kind = *readField(*record, parameter);
        const double level = *readField(*record, value);
        const auto position = locator.position(*readField(*record, faderPoint::time));
        // The negated range check also turns away a level that is not a number.
        if ((kind != volume && kind != pan) || !(level >= 0 && level <= 1) || !position) continue;

        // Level 0 becomes -100, 0.5 becomes -45 and 1 becomes 10; for pan the same levels give
        // -100, 0 and 100.
        if (kind == volume) locator.add(project.volumeAutomation, at, *position, level * 110 - 100);
        if (kind == pan) locator.add(project.panAutomation, at, *position, level * 200 - 100);
        // Together with the loop's own step this lands right behind the record. A rejected offset
        // moves on by a single byte, as records may start anywhere.
        at += pointLength - 1;
    }
}

void readMutePoints(ByteView state, const PointLocator& locator, DrpProject& project) {
    using namespace mutePoint;
    for (size_t at = 0; const auto record = slice(state, at, pointLength); ++at) {
        if (readField(*record, two) != 2u || !allZero(*record, zeros)) continue;
        const uint32_t kind = *readField(*record, variant);
        // The state sits 12 bytes into the following 40-byte record, so the scan reads 56 bytes
        // but advances by 40. The last point is therefore found only if 16 more bytes follow it.
        const uint32_t muted = *readField(*record, mutePoint::state);
        const auto position = locator.position(*readField(*record, mutePoint::time));
        if (kind == 2 || kind > 3 || muted > 1 || !position) continue;

        locator.add(project.muteAutomation, at, *position, muted == 1);
        at += stride - 1;
    }
}

template <typename Value>
void markStepPairs(DrpAutomation<Value>& automation) {
    for (auto& [track, points] : automation) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            if (points[i].position != points[i + 1].position) continue;
            points[i].stepRole = DrpStepRole::stepStart;
            // The extra step keeps a point out of two pairs: of three points at one position, the
            // first two become start and end and the third stays unmarked.
            points[++i].stepRole = DrpStepRole::stepEnd;
        }
    }
}

/// A lone mute point stores the state up to it; what holds from it on stands in the next one.
void takeStatesFromFollowingPoints(DrpAutomation<bool>& automation) {
    for (auto& [track, points] : automation) {
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i].stepRole != DrpStepRole::none) continue;
            // Going forwards, the next value is read before it is itself replaced. Two lone points
            // stored as false, true become true, false: muted from the first, audible from the
            // second. The last point has no successor and takes the opposite of its own value.
            points[i].value = i + 1 < points.size() ? points[i + 1].value : !points[i].value;
        }
    }
}

/// The DEFLATE stream behind two sizes and zlib's header.
std::optional<ByteView> findFairlightStateBlob(ByteView fields) {
    constexpr size_t zlibHeader = 8;
    const auto property = findProperty(fields, "FLStudioModelBA");
    if (!property || property->type != Property::bytesType || readLE<uint8_t>(property->value(), zlibHeader) != 0x78) {
        return std::nullopt;
    }
    // Past the 8 bytes of sizes and the 2 of zlib's header the stream is bare DEFLATE, which is
    // why the caller inflates it with raw framing.
    return clampedSlice(property->value(), zlibHeader + 2);
}

void dumpState(ByteView state, const std::string& archivePath) {
    const std::string path =
        "/tmp/fairlight_" + replacingAll(replacingAll(fileStem(archivePath), " ", "_"), "&", "and") + ".bin";
    // A dump that fails with a file error is logged and the import goes on.
    try {
        AtomicFile file(path, AtomicFile::Access::ownerOnly);
        file.append(state);
        file.commit();
        logToStandardError(fmt::format("DRP Fairlight blob dumped {} bytes to {}", state.size(), path));
    } catch (const FileError& error) {
        logToStandardError("DRP Fairlight blob not dumped: " + error.errorDescription());
    }
}

}  // namespace

void parseFairlightState(std::string_view sequence, const std::string& archivePath, DrpProject& project) {
    const Bytes fields = elementHexData(sequence, "FieldsBlob");
    if (fields.empty()) return;
    const auto stream = findFairlightStateBlob(fields);
    if (!stream) {
        project.warn(
            "Fairlight state blob (FLStudioModelBA TLV) not found in Sm2Sequence.FieldsBlob — track-level automation "
            "skipped");
        return;
    }
    // A damaged stream is given up entirely, while one that reaches the limit is still searched in
    // the part that was inflated.
    const auto [state, end] = inflateBytes(*stream, DeflateFraming::raw, maxStateSize);
    if (end == Inflated::End::damaged) {
        project.warn("Fairlight state blob zlib decompression failed — track-level automation skipped");
        return;
    }
    if (end == Inflated::End::limitReached)
        project.warn("Fairlight state is larger than 8 MiB — automation beyond that is skipped");
    if (environmentVariable("DRP_DUMP_FAIRLIGHT") == "1") dumpState(state, archivePath);

    const PointLocator locator(state, project);
    readVolumeAndPanPoints(state, locator, project);
    readMutePoints(state, locator, project);
    markStepPairs(project.volumeAutomation);
    markStepPairs(project.panAutomation);
    markStepPairs(project.muteAutomation);
    takeStatesFromFollowingPoints(project.muteAutomation);
}

}  // namespace quorvel::drp
