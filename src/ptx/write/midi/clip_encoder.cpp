/*
 * Encodes MIDI clips into placements on timelines, and into the regions and data chunks that the
 * placements refer to by index. Making a timeline encodes each of its clips, looks the result up
 * among those seen so far, and adds a region and a chunk only for new content. The region list and
 * the data are therefore complete only after the last timeline has been made. Indexes, regions and
 * chunks grow in step, so one number finds the region and its chunk.
 */
#include "ptx/write/midi/clip_encoder.hpp"

#include <algorithm>

#include "platform/random.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/clips/placement.hpp"
#include "ptx/write/pool/region_entry.hpp"
#include "ptx/write/templates/template_parts.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr uint8_t releaseVelocity = 64;
// Goes with `releaseVelocity` into the recorded form of each note, whatever the note's own
// velocity is.
constexpr uint8_t defaultVelocity = 80;

int64_t notNegative(int64_t ticks) { return std::max<int64_t>(ticks, 0); }
auto tickLength(int64_t ticks) { return amountIn(PositionUnit::ticks, notNegative(ticks)); }
// Keeps the low seven bits and doesn't clamp: 130 becomes 2.
auto dataByte(int64_t value) { return u8(value & 0x7F); }

// Decides only about the warning; the clamping happens where the values are written. With a
// session start of -960, a clip at -961 passes and one at -962 doesn't, though both are placed at
// -960.
bool hasNegativeTicks(const ZelMIDIClip& clip, int64_t sessionStart) {
    const auto isEarlyNote = [](const ZelMIDINote& note) { return note.startTick < 0 || note.lengthTick < 0; };
    const auto isEarlyLane = [](const ZelMIDIController& lane) {
        return std::ranges::any_of(lane.breakpoints, [](const MIDIBreakpoint& point) { return point.tick < 0; });
    };
    // A clip at the session's start may land a tick before it, as seconds and samples round apart.
    return clip.positionTick < saturatingSubtract(sessionStart, 1) || clip.lengthTick < 0 ||
           std::ranges::any_of(clip.notes, isEarlyNote) || std::ranges::any_of(clip.controllers, isEarlyLane);
}

/// The notes as they play, then as they were recorded, then how the score shows them.
Bytes makeNoteListChunk(const std::vector<ZelMIDINote>& notes) {
    // Both lengths are written into the chunk, so they have to change along with the bytes of a
    // note. A recorded note is its pitch, its duration and two velocities.
    constexpr int64_t recordedNoteLength = 11;
    constexpr int64_t scoreNoteLength = 18;
    Bytes played;
    Bytes recorded;
    for (const ZelMIDINote& note : notes) {
        const auto pitch = dataByte(note.pitch);
        const auto duration = tickLength(note.lengthTick);
        appendParts(played, tickPosition(notNegative(note.startTick)), pitch, duration, dataByte(note.velocity),
                    u8(releaseVelocity), tickLength(0), tickLength(0));
        appendParts(recorded, pitch, duration, raw(defaultVelocity, releaseVelocity));
    }
    const auto count = u32(std::ssize(notes));
    // The score's part is all zeros, 18 bytes for each note, so three notes take 54. The count is
    // repeated in front of each of the three parts.
    return chunk("MdNLB", 3, count, played, count, u32(recordedNoteLength), recorded, count, u16(3),
                 u16(scoreNoteLength), zeros(notes.size() * scoreNoteLength), u16(0));
}

Bytes makeControllerChunk(const ZelMIDIController& lane) {
    const bool isPitchBend = lane.ctrlType == midiControllerType::pitchBend;
    Bytes events;
    // Pitch bend keeps its value within the range of an int32, while other controllers keep only
    // the low byte: 300 would become 44.
    for (const auto& [tick, value] : lane.breakpoints) {
        appendParts(events, tickPosition(notNegative(tick)),
                    i32(isPitchBend ? clampedTo<int32_t>(value) : value & 0xFF));
    }
    return chunk("MdCDS", 2, chunk("Mdss", 1, raw(lane.ctrlType, lane.ctrlNum), zeros(3)),
                 chunk("MdCD", 1, u32(std::ssize(lane.breakpoints)), events));
}

/// A session's clip holds one lane for each controller and knows no channels: the lanes of a controller on several
/// channels are one lane, in the order of its events.
std::vector<ZelMIDIController> lanesOfSession(const std::vector<ZelMIDIController>& controllers) {
    std::vector<ZelMIDIController> lanes;
    for (const ZelMIDIController& controller : controllers) {
        const auto same = std::ranges::find_if(lanes, [&](const ZelMIDIController& lane) {
            return lane.ctrlType == controller.ctrlType && lane.ctrlNum == controller.ctrlNum;
        });
        if (same == lanes.end()) {
            lanes.push_back(controller);
            continue;
        }
        same->breakpoints.insert(same->breakpoints.end(), controller.breakpoints.begin(), controller.breakpoints.end());
        // A stable sort keeps events of one tick in the order of the controllers they came from:
        // 0, 480 joined by 240, 480 gives 0, 240, 480, 480, with the first lane's 480 leading. A
        // lane that nothing joins keeps its order unsorted.
        std::ranges::stable_sort(same->breakpoints, {}, &MIDIBreakpoint::tick);
    }
    return lanes;
}

// The result is part of the key in `payloadIndex`, so nothing random or tied to a place, such as
// an identifier or the clip's position, may go in; equal clips would no longer share their data.
Bytes encodeEvents(const ZelMIDIClip& clip) {
    const std::vector<ZelMIDIController> lanes = lanesOfSession(clip.controllers);
    Bytes events = concat(makeNoteListChunk(clip.notes), u32(std::ssize(lanes)));
    for (const ZelMIDIController& lane : lanes) append(events, makeControllerChunk(lane));
    return events;
}

// `payloadIndex` ties the region to its chunk of data. Each region gets an identifier of its own,
// and a negative length becomes 0.
void appendRegion(Bytes& out, std::string_view name, int64_t length, int64_t payloadIndex) {
    const size_t start = openBlock(out, ContentType::midiRegion, 1);
    appendRegionEntry(out, {.name = name,
                            .unit = RegionUnit::ticks,
                            .offset = {tickOrigin},
                            .length = {notNegative(length), 3},
                            .timeStamp = {},
                            .gainIndex = {},
                            .identifier = makeUUID()});
    appendPart(out, u32(payloadIndex));
    closeBlock(out, start);
}

}  // namespace

Bytes MIDIClipEncoder::makeTimelineBlock(std::string_view name, const Identifier& identifier,
                                         std::span<const ZelMIDIClip> clips) {
    Bytes placements;
    for (const ZelMIDIClip& clip : clips) {
        if (hasNegativeTicks(clip, sessionStart_))
            logWarning("MIDI clip '{}' on '{}' has negative ticks; written as 0", clip.name, name);
        const size_t start = openBlock(placements, ContentType::midiPlacement, 1);
        // Position and mute belong to the placement and not to the key, so a muted copy of a clip
        // elsewhere still shares its region.
        appendPlacement(placements, {.index = payloadIndex(clip),
                                     .position = std::max(clip.positionTick, sessionStart_),
                                     .unit = PositionUnit::ticks,
                                     .color = {},
                                     .muted = clip.muted,
                                     .isMIDI = true});
        closeBlock(placements, start);
    }
    return block(ContentType::midiTimeline, 4, text(name), u32(std::ssize(clips)), placements, realTimeProperties(),
                 u8(timebaseCode::ticks), u32(0), marked(identifier));
}

Bytes MIDIClipEncoder::makeMIDIData() const {
    // Counts the distinct clips, one for each chunk in `payloads_`; there can be more placements
    // than that.
    return block(ContentType::midiData, 1, u32(std::ssize(indexes_)), payloads_);
}

Bytes MIDIClipEncoder::makeRegionList() const {
    return block(ContentType::midiRegions, 1, u32(std::ssize(indexes_)), regions_);
}

int64_t MIDIClipEncoder::payloadIndex(const ZelMIDIClip& clip) {
    // The size is taken before the insertion, so indexes run from 0 in order of first use, like
    // `payloads_` and `regions_`: clips A, A, B give 0, 0, 1. The map's own order plays no part.
    const auto [entry, isNew] =
        indexes_.try_emplace({clip.name, clip.lengthTick, encodeEvents(clip)}, std::ssize(indexes_));
    if (isNew) {
        // The chunk gets its random identifier here, outside the key, and reuses the events
        // encoded for the lookup.
        append(payloads_, makeClipChunk(std::get<Bytes>(entry->first), *readIdentifier(makeUUID(), 0)));
        // Clips of one name but different content get separate regions, hence the claimed name.
        // The key holds the clip's own name, even an empty one.
        appendRegion(regions_, regionNames_.claim(clip.name.empty() ? "MIDI" : clip.name), clip.lengthTick,
                     entry->second);
    }
    return entry->second;
}

}  // namespace quorvel::ptx::write
