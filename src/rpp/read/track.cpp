/*
 * Reads one TRACK chunk into an RPPTrack that is handed by reference from reader to reader. Plain
 * lines are picked by their keyword and nested chunks by their name, all from one shared cursor,
 * so a branch that takes a nested chunk has to read or skip it to its end, or its lines would pass
 * for the track's own. The order of the lines counts: a receive's envelopes go to the receive
 * added last, and a dual-pan envelope stands in for the pan envelope only while that is empty.
 */
#include "rpp/read/track.hpp"

#include <span>

#include "rpp/read/note_keys.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"

namespace quorvel::rpp::read {
namespace {

void addReceive(const Statement& line, RPPTrack& track) {
    if (auto receive = parseAuxReceive(line)) track.receives.push_back(std::move(*receive));
}

void readLaneStatement(const Statement& line, RPPTrack& track) {
    const std::string_view keyword = line.keyword();
    if (keyword == "FREEMODE") {
        line.read(1, track.freeMode);
    } else if (keyword == "ITEMLANES") {
        line.read(1, track.itemLaneCount);
    } else if (keyword == "LANENAME") {
        // Every name is kept, as a lane of its own; they are counted first, so that the list takes no more room.
        size_t count = 0;
        line.forEachFrom(1, [&](std::string_view) { ++count; });
        // A later LANENAME line replaces the names of an earlier one. Both passes see the same
        // words, since forEachFrom splits a copy of what is left of the line.
        track.laneNames.clear();
        track.laneNames.reserve(count);
        line.forEachFrom(1, [&](std::string_view name) { track.laneNames.emplace_back(unquote(name)); });
    } else if (keyword == "LANESOLO") {
        const auto mask = line.integer(1);
        // A mask that is negative or wider than 32 bits leaves the lanes as they were, where a
        // bare cast would cut 4294967296 down to 0, no lane at all. A mask of 5 has bits 0 and 2
        // set, so two lanes play.
        if (mask && fits<uint32_t>(*mask)) track.laneSolo = static_cast<uint32_t>(*mask);
    }
}

// A missing value leaves its field at the default or at what an earlier line set. A repeated
// keyword overwrites, except AUXRECV and HWOUT, which add to their lists. Keywords unknown here go
// on to readLaneStatement, which ignores those it does not know either.
void readStatement(const Statement& line, RPPTrack& track) {
    const std::string_view keyword = line.keyword();
    if (keyword == "BEAT") return line.read(1, track.beat);
    if (keyword == "PEAKCOL") return line.read(1, track.peakColor);
    if (keyword == "WIDTH") return line.read(1, track.width);
    if (keyword == "NCHAN") return line.read(1, track.channelCount);
    if (keyword == "IPHASE") return line.read(1, track.polarityInverted);
    if (keyword == "PANMODE") return line.read(1, track.panMode);
    if (keyword == "AUXRECV") return addReceive(line, track);
    if (keyword == "VOLPAN") {
        line.read(1, track.volume);
        line.read(2, track.pan);
        // An empty optional compares as less than 0, so a missing value sets no override, and
        // neither does 0 or a negative one: "VOLPAN 1 0 -1 -1 1" leaves it unset.
        if (line.real(3) > 0) track.panLawOverride = line.real(3);
        line.read(4, track.dualPanLeft);
        line.read(5, track.dualPanRight);
    } else if (keyword == "SHOWINMIX") {
        line.read(1, track.showInMixer);
        line.read(4, track.showInTrackList);
    } else if (keyword == "MUTESOLO") {
        line.read(1, track.muteSolo.mute);
        line.read(2, track.muteSolo.solo);
        line.read(3, track.muteSolo.soloDefeat);
    } else if (keyword == "ISBUS") {
        line.read(1, track.folderState);
        line.read(2, track.folderDepthChange);
    } else if (keyword == "MAINSEND") {
        line.read(1, track.mainSend.enabled);
        line.read(2, track.mainSend.parentChannels);
    } else if (keyword == "HWOUT") {
        if (const auto output = parseHardwareOutput(line)) track.hardwareOutputs.push_back(*output);
    } else {
        readLaneStatement(line, track);
    }
}

/// Where an envelope of that name goes, for those that simply replace an earlier one. A receive's follow its line.
std::vector<RPPEnvPoint>* envelopeNamed(std::string_view name, RPPTrack& track) {
    if (name == "VOLENV2") return &track.volumeEnvelope;
    if (name == "PANENV2") return &track.panEnvelope;
    if (name == "VOLENV") return &track.preFXVolumeEnvelope;
    if (name == "PANENV") return &track.preFXPanEnvelope;
    // Calling back() on an empty list is undefined. With no receive yet, the null sends the chunk
    // on through readNested to be skipped. A pointer into the receives holds only until another is
    // added, so it is used at once.
    if (track.receives.empty()) return nullptr;
    if (name == "AUXVOLENV") return &track.receives.back().volumeEnvelope;
    if (name == "AUXPANENV") return &track.receives.back().panEnvelope;
    if (name == "AUXMUTEENV") return &track.receives.back().muteEnvelope;
    return nullptr;
}

void readExtension(LineCursor& lines, RPPTrack& track) {
    readChunk(lines, [&](const Statement& line) {
        if (line.keyword() == instrumentNoteKey) line.read(1, track.notedAsInstrument);
        if (line.keyword() == busInputKey) line.read(1, track.takesBusInput);
        if (line.keyword() == auxNoteKey) line.read(1, track.notedAsAux);
        if (line.keyword() == inactiveNoteKey) {
            // The key alone marks the track as inactive, even without a value. The value tells
            // only whether it was also muted of its own.
            track.notedAsInactive = true;
            line.read(1, track.mutedWhileInactive);
        }
    });
}

void readNested(LineCursor& lines, std::string_view opening, RPPTrack& track) {
    const std::string_view name = chunkName(opening);
    if (name == "ITEM") {
        track.items.push_back(parseItem(lines));
    } else if (name == "FXCHAIN") {
        appendAll(track.fx, parseFXChain(lines));
    } else if (name == "MUTEENV") {
        // A later envelope replaces an earlier one, switched on or not.
        RPPEnvelope envelope = parseEnvelopeWithState(lines);
        // Only one of the two lists is filled below, so both are emptied first; otherwise an
        // active envelope followed by a bypassed one would leave both set.
        track.muteEnvelope.clear();
        track.bypassedMuteEnvelope.clear();
        (envelope.active ? track.muteEnvelope : track.bypassedMuteEnvelope) = std::move(envelope.points);
    } else if (auto* envelope = envelopeNamed(name, track)) {
        *envelope = parseEnvelope(lines);
    } else if (name == "DUALPANENVL2") {
        track.dualPanLeftEnvelope = parseEnvelope(lines);
        // The first dual-pan envelope with points is copied, whichever side it belongs to. A
        // PANENV2 that comes later overwrites the copy, and points from an earlier one are kept.
        if (track.panEnvelope.empty()) track.panEnvelope = track.dualPanLeftEnvelope;
    } else if (name == "DUALPANENV2") {
        track.dualPanRightEnvelope = parseEnvelope(lines);
        if (track.panEnvelope.empty()) track.panEnvelope = track.dualPanRightEnvelope;
    } else if (name == "WIDTHENV2" || name == "WIDTHENV") {
        // The right side of |= runs even when the flag is already set, so the chunk is always read
        // off the cursor; a short-circuiting || would leave its lines behind.
        track.hasWidthEnvelope |= !parseEnvelope(lines).empty();
    } else if (name == "EXT") {
        readExtension(lines, track);
    } else {
        // A receive may also open a chunk. Its opening line is read as the plain statement would
        // be, and the lines inside are skipped.
        if (name == "AUXRECV") addReceive(Statement(opening), track);
        skipChunk(lines);
    }
}

}  // namespace

// Expects a cursor that stands just behind the opening line. A chunk that is cut short still gives
// a track, so a caller that needs a whole one asks the cursor, as TracksReadAhead does with
// hasClosedChunk().
RPPTrack parseTrack(LineCursor& lines, std::string_view openingLine) {
    RPPTrack track;
    track.guid = bracedIdentifier(openingLine);
    // EXT and MUTEENV may come in either order, so the choice between the two mute envelopes waits
    // until the whole chunk is read.
    readChunk(
        lines,
        [&](const Statement& line) {
            if (line.keyword() != "NAME") return readStatement(line, track);
            if (line.has(1)) track.name = lines.keep(unquote(line.token(1)));
        },
        [&](std::string_view opening) { readNested(lines, opening, track); });
    // An inactive track keeps its mute lane in an envelope that is switched off, so that REAPER does not unmute it.
    if (track.notedAsInactive && track.muteEnvelope.empty()) track.muteEnvelope = std::move(track.bypassedMuteEnvelope);
    return track;
}

}  // namespace quorvel::rpp::read
