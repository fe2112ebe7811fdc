/*
 * Builds the routing of a session: its buses, and for each track what its strip stores about
 * outputs, sends, input and inserts. `parseRouting` first reads what the tracks share (paths,
 * surround bus names, plugin table), then reads the strips in parallel into one slot per track,
 * and merges the slots in track order on a single thread. Folders come last, since they add
 * children to entries that must be in place by then. Within a strip the first fader belongs to the
 * track itself and the others are its sends.
 */
#include "ptx/read/routing.hpp"

#include <unordered_set>

#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/buses.hpp"
#include "ptx/read/faders.hpp"
#include "ptx/read/inserts.hpp"
#include "ptx/read/track_state.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

/// Reads the faders of the tracks of one session.
struct FaderReader {
    // Held by reference, so the clock must outlive the reader. The threads share one reader
    // through its const methods; `surroundPaths` must be complete before they start.
    const SessionClock& clock;
    std::unordered_set<std::string> surroundPaths;

    std::optional<ZelSurroundPan> surroundPan(const Fader& fader, const PTXTrack& track) const {
        // Only the first assignment decides whether there is a surround pan: it must lead to a bus
        // of more than two channels, from a mono or stereo track that is not a master.
        const bool isStereo = track.format == "stereo";
        if (fader.assignments.empty() || !surroundPaths.contains(fader.assignments.front().pathName) ||
            track.kind == TrackKindCode::master || !(isStereo || track.format == "mono")) {
            return std::nullopt;
        }
        return readSurroundPan(fader, isStereo, clock);
    }

    void readOutputs(const Fader& fader, const PTXTrack& track, PTXTrackRouting& routing) const {
        for (const Assignment& output : fader.assignments) {
            // The first assignment becomes the main output, and later ones go to `extraOutputs` in
            // stored order.
            if (routing.output) {
                routing.extraOutputs.push_back(output.pathName);
            } else {
                routing.output = output.pathName;
            }
        }
        if (auto pan = surroundPan(fader, track)) routing.surroundPan.push_back(std::move(*pan));
    }

    ZelSend makeZelSend(const Fader& fader, int64_t slot, const PTXTrack& track) const {
        FaderLanes lanes = readFaderLanes(fader, track.format, clock);
        // The fader must have an assignment, which `readSends` checks. The members are initialised
        // in the order written, so `muted` still sees the mute lane before the next line moves it
        // away. A lane of several points is automation and leaves `muted` false.
        return {.slot = slot,
                .bus = fader.assignments.front().pathName,
                .preFader = fader.preFader,
                .active = fader.assignments.front().active,
                .muted = lanes.mute.size() == 1 && lanes.mute.front().muted,
                .mute = std::move(lanes.mute),
                .volume = std::move(lanes.volume),
                .pan = std::move(lanes.pan),
                .panR = std::move(lanes.panR),
                .surround = surroundPan(fader, track)};
    }

    /// Either all ten sends are stored, or only the assigned ones, each behind its slot.
    std::vector<ZelSend> readSends(const Block& body, std::span<const Block> blocks, const PTXTrack& track) const {
        std::vector<ZelSend> sends;
        for (const Block& block : blocks) {
            const Fader fader = readFader(block);
            if (fader.assignments.empty()) continue;
            // The two bytes in front of a fader block may hold its slot. They count only if fewer
            // blocks than slots are stored and the value is a possible slot. One of three blocks
            // with a stored 7 gets slot 7; where all ten are stored, the fourth gets slot 3 from
            // its position. Unassigned blocks are skipped but still count towards that position,
            // and `block` must stay a reference for the pointer difference to hold.
            const int64_t stored = readOrZero(body, Field<uint16_t>{body.startOf(block) - sizeof(uint16_t)});
            const bool hasStoredSlot = std::ssize(blocks) < sendSlotCount && stored < sendSlotCount;
            sends.push_back(makeZelSend(fader, hasStoredSlot ? stored : &block - blocks.data(), track));
        }
        return sends;
    }
};

std::optional<size_t> inputNameOffset(const Block& body, const std::vector<Block>& faders) {
    // Three ways to find the name, the most certain first: behind the MIDI controls, behind a slot
    // count with the expected value, or behind a known byte sequence. `faders` must not be empty.
    if (const auto controls = body.child(ContentType::midiControls))
        return body.endOf(*controls) + inputNameBehindMIDIControls;

    // Without sends, their count of 0 follows the track's own fader.
    const size_t rest = body.endOf(faders.back()) + (faders.size() == 1 ? sizeof(uint16_t) : 0);
    if (body.read(afterSends::slotCount.from(rest)) == sendSlotCount) return rest + afterSends::inputName;
    // The search starts behind the last fader, so the same bytes inside a fader cannot match.
    const auto found = findBytes(body.payload, afterSends::beforeInputName, body.endOf(faders.back()));
    return found ? std::optional(*found + sizeof afterSends::beforeInputName) : std::nullopt;
}

void readSignalFlow(const Block& body, const PTXTrack& track, const FaderReader& reader, PTXTrackRouting& routing) {
    const auto faders = body.children(ContentType::faderEntry).all();
    // Without a fader there is nothing to measure the input name from, so the routing keeps only
    // the state it came with.
    if (faders.empty()) return;
    reader.readOutputs(readFader(faders.front()), track, routing);
    routing.sends = reader.readSends(body, std::span(faders).subspan(1), track);

    const auto inputAt = inputNameOffset(body, faders);
    const auto input = inputAt ? readName(body, *inputAt) : std::nullopt;
    if (input && !input->text.empty()) routing.input = input->text;
}

PTXTrackRouting routingWithState(const PTXTrack& track) {
    PTXTrackState state = readTrackState(track);
    return {.isRoutingFolder = track.isRoutingFolder,
            .color = state.color,
            .notes = std::move(state.notes),
            .soloSafe = state.soloSafe,
            .solo = state.solo,
            .hidden = state.hidden,
            .active = state.active};
}

/// A track lies in one folder at most.
void readFolders(const Block& membership, const std::vector<PTXTrack>& tracks, PTXRoutingData& routing) {
    // Where two tracks share an identifier, `emplace` keeps the first.
    std::map<Identifier, const PTXTrack*> byIdentifier;
    for (const PTXTrack& track : tracks) byIdentifier.emplace(track.identifier, &track);
    const auto trackAt = [&](ByteView reference) {
        return valueOr(byIdentifier, readIdentifier(reference, folderReference::identifier).value_or(Identifier{}));
    };

    // Shared by all folders, so a track listed in two of them stays with the one listed first.
    std::unordered_set<const PTXTrack*> nested;
    size_t at = listCount.end();
    for (size_t left = readOrZero(membership, listCount); left > 0 && at < membership.payload.size(); --left) {
        // Each record is a folder reference, a member count and that many member references. The
        // members of an unknown folder are read all the same, as the next record can only be found
        // behind them.
        const PTXTrack* folder = trackAt(membership.payload.subspan(at));
        const auto memberCount = listCount.from(at + folderReference::length);
        const auto members = readRecords(membership.payload, memberCount.end(), readOrZero(membership, memberCount),
                                         folderReference::length);
        at = memberCount.end() + members.size() * folderReference::length;
        for (const ByteView reference : members) {
            const PTXTrack* member = trackAt(reference);
            // The insertion stands last in the condition, so a member turned down for another
            // reason is not marked as nested and a later folder can still take it.
            if (folder && member && member != folder && nested.insert(member).second) {
                routing.tracks[folder->name].children.push_back(member->name);
            }
        }
    }
}

}  // namespace

PTXRoutingData parseRouting(const PTXParser& parser, const std::vector<PTXTrack>& tracks, const SessionClock& clock,
                            Allowance& allowance) {
    PTXPaths paths = readPaths(parser);
    FaderReader reader{clock};
    // Two channels are still stereo; a bus of three or more makes its name a surround path.
    for (const ZelBus& bus : paths.buses) {
        if (bus.channels > 2) reader.surroundPaths.insert(bus.name);
    }
    const auto plugins = readPluginTable(parser);

    // Each track's strip is read on its own, side by side with the others'; only the allowance can fail, the same
    // whichever track meets it. Where two tracks share a name, the later one's entry stays.
    constexpr size_t stripBytesToAThread = size_t{256} << 10U;
    // Work is measured by the size of the strips rather than the number of tracks, so many tracks
    // with small strips do not call for many threads.
    size_t stripBytes = 0;
    for (const PTXTrack& track : tracks) stripBytes += track.strip ? track.strip->span() : 0;
    std::vector<std::optional<PTXTrackRouting>> entries(tracks.size());
    parallelFor(
        tracks.size(),
        [&](size_t i) {
            const PTXTrack& track = tracks[i];
            // Filled before the test for a strip, so a track without one still gets its state, and
            // the merge below can dereference each slot without a check.
            PTXTrackRouting& entry = entries[i].emplace(routingWithState(track));
            if (!track.strip) return;
            const Block body = stripBody(*track.strip);
            readSignalFlow(body, track, reader, entry);
            entry.inserts = readInserts(body, plugins, clock, allowance);
        },
        threadsForWork(stripBytes, stripBytesToAThread));
    PTXRoutingData routing{.buses = std::move(paths.buses), .hardwarePaths = std::move(paths.hardwarePaths)};
    for (size_t i = 0; i < tracks.size(); ++i) {
        // `try_emplace` leaves its argument untouched when the name is taken already, so the next
        // line can still move the same entry over the earlier one.
        const auto [entry, isNew] = routing.tracks.try_emplace(tracks[i].name, std::move(*entries[i]));
        if (!isNew) entry->second = std::move(*entries[i]);
    }
    // Must follow the merge: an entry replaced there would lose the children it had been given.
    if (const auto membership = parser.find(ContentType::folderMembership)) readFolders(*membership, tracks, routing);
    return routing;
}

}  // namespace quorvel::ptx::read
