/*
 * Turns the text of a sequence's document into tracks with their clips, channel sources, colours
 * and crossfades. `TrackReader` parses track bodies either as one parallel batch with `read`, or
 * with `readLater` on worker threads that take them from a short queue while the caller goes on
 * supplying more. Both ways fill one entry per body, in document order. Numbers and names depend
 * on the tracks before, so `finish` assigns them once all parsing has ended. A failure in a worker
 * is kept and thrown from there.
 */
#include "drp/project/sequence.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "drp/project/blob_decoding.hpp"
#include "drp/project/clip_effects.hpp"
#include "drp/project/xml_scan.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace quorvel::drp {
namespace {

using Kind = DrpClipChannelSource::Kind;

constexpr int64_t videoType = 0;
constexpr int64_t monoSubType = 1;
constexpr int64_t surroundSubType = 4;

/// What names one channel in a clip's "VirtualAudioTrackBA" blob.
namespace channelMarker {
constexpr Field<uint8_t> sourceKind{0};
constexpr Field<uint16_t> tag{1};
constexpr Field<uint8_t> channel{3};  ///< From 1 to 16.
constexpr uint16_t tagValue = 0x4000;
constexpr uint8_t usualSound = 0x00;  ///< The linked audio of a video that has some.
constexpr uint8_t cameraSound = 0x20;
}  // namespace channelMarker

DrpClipChannelSource channelSource(uint8_t sourceKind, int64_t channel, const std::string& mediaRef,
                                   const MediaPoolIndex& pool) {
    // A video item is looked up first. Its channel counts as linked audio only if the marker names
    // the usual sound and the user linked a file; camera sound stays with the video even then.
    if (const DrpMpVideoItem* video = pool.videoItem(mediaRef)) {
        const bool isLinked = sourceKind == channelMarker::usualSound && video->audioSource == DrpAudioSource::custom;
        return {isLinked ? Kind::customAudioChannel : Kind::videoChannel, mediaRef, channel};
    }
    return {pool.audioItem(mediaRef) ? Kind::audioItemChannel : Kind::unresolvedChannel, "", channel};
}

std::vector<DrpClipChannelSource> buildChannelSources(ByteView blob, const std::string& mediaRef,
                                                      const MediaPoolIndex& pool) {
    using namespace channelMarker;
    std::vector<DrpClipChannelSource> sources;
    // Markers can begin at any byte, so the search moves on by one byte after a miss and by a
    // whole marker after a hit. A marker at offset 3 is reached after three misses, and the next
    // try is at 7.
    for (size_t at = 0; const auto marker = slice(blob, at, channel.end());) {
        const uint8_t kind = *readField(*marker, sourceKind);
        const uint8_t number = *readField(*marker, channel);
        const bool found = (kind == usualSound || kind == cameraSound) && readField(*marker, tag) == tagValue &&
                           number >= 1 && number <= 16;
        // The blob counts channels from 1, the model from 0.
        if (found) sources.push_back(channelSource(kind, number - 1, mediaRef, pool));
        at += found ? marker->size() : 1;
    }
    return sources;
}

/// The values of the real properties of this one-letter name in a blob, in their order: those of every keyframe.
std::vector<double> valuesNamed(ByteView blob, char name) {
    // The type is part of the pattern, so a property of the same name but another type is not
    // matched.
    const std::array<uint8_t, 10> spelled{0, 0, 0, 2, 0, static_cast<uint8_t>(name), 0, 0, 0, Property::realType};
    std::vector<double> values;
    for (size_t from = 0; const auto at = findBytes(blob, spelled, from);) {
        // Behind the name and the type, a flag byte and the value.
        if (const auto value = readBE<double>(blob, *at + spelled.size() + 1)) values.push_back(*value);
        from = *at + spelled.size();
    }
    return values;
}

/// How the keyframes of a time map, each a place on the timeline (X) and in the file (Y), play the file other than
/// forwards at one speed; empty where they do not.
std::string unsteadyPlay(ByteView timeMap) {
    // Pairs the X and Y values by their order, sorts the pairs by place and compares the slopes
    // between neighbours. Points (0, 0), (10, 10) and (20, 30) give speeds 1 and 2, a change of
    // speed; (0, 10) and (10, 0) give -1, which is backwards.
    const auto keyframes = findProperty(timeMap, "KeyframesBA");
    if (!keyframes || keyframes->type != Property::bytesType) return "";
    const std::vector<double> places = valuesNamed(keyframes->value(), 'X');
    const std::vector<double> sources = valuesNamed(keyframes->value(), 'Y');
    std::vector<std::pair<double, double>> points;
    // Values without a partner in the other list are left out.
    for (size_t i = 0; i < std::min(places.size(), sources.size()); ++i) points.emplace_back(places[i], sources[i]);
    std::ranges::sort(points);
    constexpr double closeEnough = 1e-9;
    bool backwards = false;
    bool frozen = false;
    bool changes = false;
    std::optional<double> firstSpeed;
    for (size_t i = 1; i < points.size(); ++i) {
        const double along = points[i].first - points[i - 1].first;
        // Two points at one place have no slope; skipping them also avoids a division by zero.
        if (!(along > closeEnough)) continue;
        const double speed = (points[i].second - points[i - 1].second) / along;
        backwards = backwards || speed < -closeEnough;
        frozen = frozen || std::abs(speed) <= closeEnough;
        // Each speed is compared with the first one, not with its neighbour, so that small drifts
        // cannot add up unnoticed. The tolerance grows with the speed.
        changes =
            changes || (firstSpeed && std::abs(speed - *firstSpeed) > closeEnough * std::max(1.0, std::abs(speed)));
        if (!firstSpeed) firstSpeed = speed;
    }
    std::vector<std::string> ways;
    if (backwards) ways.emplace_back("plays backwards");
    if (frozen) ways.emplace_back("holds a frame still");
    // Told only if nothing stronger applies: a clip that runs and then stands still is reported as
    // holding a frame.
    if (changes && !backwards && !frozen) ways.emplace_back("changes its speed along the clip");
    return joined(ways, " and ");
}

/// The time map of a retimed clip gives the length of its source on the timeline (X) and in the file (Y), and where
/// it plays its file other than forwards at one speed, its keyframes tell how.
void readTimeMap(ByteView timeMap, DrpClip& clip) {
    const auto source = readNumberField<double>(timeMap, "YMax");
    const auto along = readNumberField<double>(timeMap, "XMax");
    // 50 frames of source over 100 on the timeline give speed 0.5. Without a time map the quotient
    // is 0 and the speed becomes 1, as it does for negative or infinite results.
    const double speed = source.value_or(0) / along.value_or(1);
    clip.speed = std::isfinite(speed) && speed > 0 ? speed : 1;
    clip.unsteadyPlay = unsteadyPlay(timeMap);
    // The lengths are consulted only when the keyframes showed nothing unusual. Both must be
    // present, or every clip without a time map would count as frozen.
    if (clip.unsteadyPlay.empty() && source && along && std::isfinite(speed) && speed <= 0)
        clip.unsteadyPlay = speed < 0 ? "plays backwards" : "holds a frame still";
}

// Bits count from 0, so flags of 2 have bit 1 set. Missing flags count as 0.
bool hasFlag(std::optional<int64_t> flags, int bit) { return (flags.value_or(0) >> bit & 1) != 0; }

/// Reads a clip into its place at the end of its track's clips, where it stays; a clip without an identifier is none.
void parseTimelineClip(std::string_view body, const MediaPoolIndex& pool, std::vector<DrpClip>& clips) {
    // Checked before anything is appended, so that a body without an identifier leaves no empty
    // clip behind.
    auto dbId = databaseId(body);
    if (!dbId) return;
    const ElementFields fields(body, {"Name", "MediaFilePath", "MediaRef", "Start", "Duration", "In", "MediaTimemapBA",
                                      "Flags", "MediaTrackIdx", "VirtualAudioTrackBA", "EffectFiltersBA"});
    DrpClip& clip = clips.emplace_back();
    clip.dbId = std::move(*dbId);
    clip.name = fields.name("Name");
    clip.mediaFilePath = fields.name("MediaFilePath");
    std::ranges::replace(clip.mediaFilePath, '\\', '/');
    clip.mediaRef = fields.name("MediaRef");
    clip.start = fields.frames("Start");
    clip.duration = fields.frames("Duration");
    clip.sourceIn = fields.frames("In");
    readTimeMap(fields.hexData("MediaTimemapBA"), clip);
    clip.flagBit1 = hasFlag(fields.integer("Flags"), 1);
    clip.mediaTrackIndex = fields.integer("MediaTrackIdx");
    // Needs `mediaRef`, which therefore has to be filled in above.
    clip.channelSources = buildChannelSources(fields.hexData("VirtualAudioTrackBA"), clip.mediaRef, pool);
    applyClipEffects(fields.hexData("EffectFiltersBA"), clip);
}

std::vector<DrpCrossfade> parseTransitions(std::string_view track) {
    std::vector<DrpCrossfade> crossfades;
    for (const std::string_view body : elementBodies(track, "Sm2TiTransition")) {
        const ElementFields fields(body, {"Start", "Duration"});
        // Rounded down before the length is tested, so a crossfade shorter than one frame is
        // dropped.
        const DrpCrossfade crossfade{std::floor(fields.frames("Start")), std::floor(fields.frames("Duration"))};
        if (contains(body, "Cross Fade") && fields.text("Start") && crossfade.duration > 0)
            crossfades.push_back(crossfade);
    }
    return crossfades;
}

std::optional<DrpColor> trackColor(std::string_view track) {
    // Looks only at the text before the track's items, because a clip in there could have a blob
    // of the same name. Without items the whole body is searched.
    const Bytes fields = elementHexData(track.substr(0, track.find("<Items")), "FieldsBlob");
    // A colour code is one byte, so only the lowest is used. A missing colour gives 0, which
    // stands for none.
    return colorFromCode(readNumberField<uint32_t>(fields, "Color").value_or(0) & 0xFF);
}

/// The track of a body, without its index and name, which follow from the tracks before it.
DrpTrack parseTrack(std::string_view body, const ElementFields& fields, int64_t type, const MediaPoolIndex& pool) {
    DrpTrack track{.trackType = type == videoType ? DrpTrack::TrackType::video : DrpTrack::TrackType::audio,
                   .subType = fields.integer("SubType").value_or(0),
                   .flagBit1 = hasFlag(fields.integer("Flags"), 1),
                   .flagBit5 = hasFlag(fields.integer("Flags"), 5),
                   .color = trackColor(body),
                   .userDefinedName = fields.name("UserDefinedName"),
                   .crossfades = parseTransitions(body)};
    // Subtype 4 gives six channels, 1 gives one, and any other value, a missing one included,
    // gives two.
    track.channelCount = track.subType == surroundSubType ? 6 : track.subType == monoSubType ? 1 : 2;
    const std::vector<std::string_view> clipBodies = elementBodies(body, "Sm2TiAudioClip", track.clipsEndOpen);
    // With the room reserved, clips are not moved while the later ones are appended.
    track.clips.reserve(clipBodies.size());
    for (const std::string_view clipBody : clipBodies) parseTimelineClip(clipBody, pool, track.clips);
    track.videoClipCount = elementBodies(body, "Sm2TiVideoClip").size();
    // A start that is not a number would break the order; such a clip is dropped when it is mapped.
    const auto start = [](const DrpClip& clip) { return std::isnan(clip.start) ? 0 : clip.start; };
    // Later code relies on the order by start, for example when it takes a track's first clip.
    // Clips with equal starts stay in document order.
    if (!std::ranges::is_sorted(track.clips, {}, start)) std::ranges::stable_sort(track.clips, {}, start);
    return track;
}

}  // namespace

std::optional<std::string_view> sequenceReference(std::string_view document) {
    return elementText(document, "Sequence");
}

std::vector<DrpTrack> parseTimelineTracks(std::string_view document, const MediaPoolIndex& pool, bool& tracksEndOpen) {
    TrackReader reader(pool);
    reader.read(elementBodies(document, "Sm2TiTrack", tracksEndOpen));
    return std::move(reader).finish();
}

// Uses the names of the tracks, so it has to be called after `finish` has assigned them.
void warnOfUnclosedElements(const std::vector<DrpTrack>& tracks, bool tracksEndOpen, std::string_view sequence,
                            DrpProject& project) {
    for (const DrpTrack& track : tracks) {
        if (!track.clipsEndOpen) continue;
        project.warn(
            fmt::format("{}: the element of a clip on track '{}' does not close, so that clip and those "
                        "after it on the track are not read",
                        sequence, track.name));
    }
    if (tracksEndOpen) {
        project.warn(
            fmt::format("{}: the element of a track does not close, so that track and those after it are "
                        "not read",
                        sequence));
    }
}

// Writes to nothing but the given entry, which lets several threads run it at once on different
// entries.
void TrackReader::readOne(std::string_view body, ReadTrack& entry) const {
    const ElementFields fields(body, {"Type", "SubType", "Flags", "UserDefinedName"});
    entry.type = fields.integer("Type").value_or(audioType);
    // Without an identifier the entry keeps its type but no track, and `finish` still counts it.
    if (const auto dbId = databaseId(body)) (entry.track = parseTrack(body, fields, entry.type, pool_))->dbId = *dbId;
}

void TrackReader::read(const std::vector<std::string_view>& bodies) {
    const size_t first = read_.size();
    // Grown to full size before the threads start, so that no entry moves while they write.
    read_.resize(first + bodies.size());
    parallelFor(bodies.size(), [&](size_t i) { readOne(bodies[i], read_[first + i]); });
}

namespace {

constexpr size_t mostReaders = 8;
// With eight workers, at most sixteen bodies wait.
constexpr size_t mostWaitingPerReader = 2;

}  // namespace

// The bodies are views into `text`; each queued one holds a share of it, so the caller may let go
// of its own. Threads are started at the first call that brings a body.
void TrackReader::readLater(const std::vector<std::string_view>& bodies, const std::shared_ptr<const void>& text) {
    if (bodies.empty()) return;
    if (workers_.empty()) {
        const size_t count = std::min(machineThreads(), mostReaders);
        try {
            while (workers_.size() < count) workers_.push_back(startBeside([this] { work(); }));
        } catch (const std::system_error&) {
            // The system has no more threads to give; those that started share the work.
            if (workers_.empty()) throw;
        }
    }
    std::unique_lock lock(mutex_);
    for (const std::string_view body : bodies) {
        // Holds the caller back while the queue is full, which limits how much unread text is kept
        // in memory. A failure ends the wait too; the remaining bodies are then not queued and
        // `finish` reports it.
        changed_.wait(lock, [&] { return failure_ || waiting_.size() < workers_.size() * mostWaitingPerReader; });
        if (failure_) return;
        // The worker writes through this pointer without the lock, so `read_` must keep its
        // entries in place as it grows.
        waiting_.push_back({&read_.emplace_back(), read_.size() - 1, body, text});
        changed_.notify_all();
    }
}

void TrackReader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return isClosing_ || !waiting_.empty(); });
        // Reached with an empty queue only when closing, so bodies still waiting are parsed before
        // a worker ends.
        if (waiting_.empty()) return;
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        // Tells a caller waiting in `readLater` that there is room again.
        changed_.notify_all();
        lock.unlock();
        // An exception that left the thread's function would end the program, so it is carried
        // over to `finish`.
        std::exception_ptr failure;
        try {
            readOne(next.body, *next.entry);
        } catch (...) {
            failure = std::current_exception();
        }
        // Let go before the lock is taken, so that freeing a large text does not hold up the other
        // threads.
        next.text.reset();
        lock.lock();
        // Those waiting come after this one; the first to fail is the one that is told, as where all are read at once.
        if (failure && (!failure_ || next.index < failedIndex_)) {
            // If bodies 4 and 5 are being read and 5 fails first, a later failure of 4 takes its
            // place.
            failure_ = failure;
            failedIndex_ = next.index;
            waiting_.clear();
            changed_.notify_all();
        }
    }
}

void TrackReader::stopWork() {
    {
        // Set under the lock, or a worker that has just tested the condition but does not sleep
        // yet could miss the wake-up. A second call, from the destructor after `finish`, finds no
        // workers left.
        const std::lock_guard lock(mutex_);
        isClosing_ = true;
    }
    changed_.notify_all();
    workers_.clear();  // Each is waited for.
}

TrackReader::~TrackReader() {
    {
        const std::lock_guard lock(mutex_);
        // Nobody will collect these any more, so only the bodies already being read are completed.
        waiting_.clear();
    }
    stopWork();
}

std::vector<DrpTrack> TrackReader::finish() && {
    // The workers must have ended before `failure_` and the entries are read here without the
    // lock.
    stopWork();
    if (failure_) std::rethrow_exception(failure_);
    std::vector<DrpTrack> tracks;
    int64_t audioCount = 0;
    int64_t otherCount = 0;
    for (auto& [type, readTrack] : read_) {
        // Counted before the entry is tested, so a track that could not be identified still uses
        // up its number: of three audio tracks with the second unidentified, A1 and A3 remain.
        const int64_t index = ++(type == audioType ? audioCount : otherCount);
        if (!readTrack) continue;
        DrpTrack& track = tracks.emplace_back(std::move(*readTrack));
        track.index = index;
        // Audio names always carry the number; a video track keeps the user's name unless it is
        // blank.
        track.name = type != videoType                               ? audioTrackName({}, index, track.userDefinedName)
                     : trimmed(track.userDefinedName, " \t").empty() ? fmt::format("V{}", index)
                                                                     : track.userDefinedName;
    }
    return tracks;
}

}  // namespace quorvel::drp
