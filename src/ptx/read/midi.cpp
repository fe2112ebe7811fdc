#include "ptx/read/midi.hpp"

#include <algorithm>

#include "ptx/read/placements.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// What follows the name of a chunk.
namespace chunkHeader {
constexpr Field<uint32_t> bodyLength{2};
}

/// The body of an "Mdss" chunk.
namespace controllerKind {
constexpr Field<uint8_t> type{0};
constexpr Field<uint8_t> number{1};
}  // namespace controllerKind

/// The body of the chunk that `data` opens with, if it has that name; `data` becomes what follows the chunk.
std::optional<ByteView> takeChunk(ByteView& data, std::string_view name) {
    const auto lengthField = chunkHeader::bodyLength.from(name.size());
    const auto length = readField(data, lengthField);
    const auto body = length && matchesAt(data, 0, name) ? slice(data, lengthField.end(), *length) : std::nullopt;
    if (body) data = data.subspan(lengthField.end() + body->size());
    return body;
}

/// The bodies of the chunks behind the count that `data` opens with.
std::vector<ByteView> countedChunks(ByteView data, std::string_view name) {
    std::vector<ByteView> bodies;
    data = clampedSlice(data, listCount.end());
    while (const auto body = takeChunk(data, name)) bodies.push_back(*body);
    return bodies;
}

std::vector<ByteView> countedRecords(const std::optional<ByteView>& body, size_t length) {
    if (!body) return {};
    return readRecords(*body, listCount.end(), readField(*body, listCount).value_or(0), length);
}

// Positions in a chunk and the offset of its region carry `tickOrigin` together or not at all.

std::vector<ZelMIDINote> readNotes(const std::optional<ByteView>& body, const PTXRegion& region) {
    std::vector<ZelMIDINote> notes;
    for (const ByteView note : countedRecords(body, midiNote::length)) {
        const int64_t start = *readField(note, midiNote::position) - region.sourceOffset;
        if (start < 0 || start >= region.length) continue;
        notes.push_back({start, *readField(note, midiNote::pitch), *readField(note, midiNote::duration),
                         *readField(note, midiNote::velocity)});
    }
    return notes;
}

/// Of the events before the region, the last one still holds at its start.
ZelMIDIController readController(ByteView body, const PTXRegion& region) {
    const ByteView kind = takeChunk(body, "Mdss").value_or(ByteView{});
    ZelMIDIController controller{readField(kind, controllerKind::type).value_or(0),
                                 readField(kind, controllerKind::number).value_or(0)};
    for (const ByteView event : countedRecords(takeChunk(body, "MdCD"), midiEvent::length)) {
        const int64_t tick = *readField(event, midiEvent::position) - region.sourceOffset;
        if (tick < 0) controller.breakpoints.clear();
        if (tick > region.length) continue;
        controller.breakpoints.push_back({std::max<int64_t>(tick, 0), *readField(event, midiEvent::value)});
    }
    return controller;
}

void readContent(ByteView chunk, const PTXRegion& region, PTClip& clip) {
    clip.midiNotes = readNotes(takeChunk(chunk, "MdNLB"), region);
    clip.midiControllers.emplace();
    for (const ByteView lane : countedChunks(chunk, "MdCDS")) {
        auto controller = readController(lane, region);
        if (!controller.breakpoints.empty()) clip.midiControllers->push_back(std::move(controller));
    }
}

}  // namespace

MIDIClips readMIDIClips(const ClipContext& context) {
    const auto regions = readRegions(context.parser, ContentType::midiRegions, ContentType::midiRegion);
    const auto chunks = countedChunks(context.parser.find(ContentType::midiData).value_or(Block{}).payload, "MdChun");

    std::vector<PTClip> clips;
    LeftOutClips unheld(context.clock);
    for (const auto& [track, playlistName, placement, region] :
         readPlacedRegions(context.owners, ContentType::midiPlacement, regions, context.allowance)) {
        const int64_t start = context.clock.toSamples(placement.position);
        const ByteView* chunk = elementAt(chunks, region.fileIndex);
        if (!chunk) {
            unheld.add(region.name, track.name, start);
            continue;
        }
        const int64_t end = std::max(
            start, context.clock.toSamples({placement.position.value + region.length, placement.position.unit}));
        PTClip clip{.track = track.name,
                    .region = region.name,
                    .start = start,
                    .duration = saturatingSubtract(end, start),
                    .end = end,
                    .channel_index = 0,
                    .source_file = "",
                    .source_in = 0,
                    .muted = placement.muted,
                    .playlistName = playlistName,
                    .midiLengthTicks = region.length};
        // Many short clips can be cut from one long take, and each reads all of it.
        context.allowance.spend(chunk->size() / 4);
        readContent(*chunk, region, clip);
        clips.push_back(std::move(clip));
    }
    return {std::move(clips), unheld.line("MIDI clip", "name MIDI data that the session does not hold")};
}

}  // namespace quorvel::ptx::read
