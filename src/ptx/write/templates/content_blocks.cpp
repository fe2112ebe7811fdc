/*
 * Builds the blocks for the content of a session that has no tracks, files or clips yet: empty
 * pools and lists, the table of features, one built-in plug-in and the rulers. The helpers each
 * return finished bytes, and `contentBlocks` strings them together in a fixed order. Lists that
 * need nothing but their type come from the two arrays, while those with a count, a wrapper or
 * other values are spelled out.
 */
#include "ptx/write/strips/strip_generator.hpp"
#include "ptx/write/templates/map_blocks.hpp"
#include "ptx/write/templates/template_parts.hpp"
#include "support/collections.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using enum ContentType;

// `channelStripList` is among these, so `trackStrips` finds the block even before strips are put
// in, though it then accepts only a session without tracks.
constexpr ContentType namedEmptyLists[] = {volumeList,       clipGain,         audioRegions,     fades,
                                           videoRegions,     midiData,         midiRegions,      videoPlaylistList,
                                           midiTimelines,    folderMembership, channelStripList, audioPlaylistRefs,
                                           midiPlaylistRefs, videoPlaylistRefs};
constexpr uint16_t unnamedEmptyLists[] = {0x2004, 0x2305, 0x2424, 0x2426, 0x2504, 0x2632,
                                          0x271F, 0x2721, 0x483B, 0x4843, 0x4852};
constexpr ContentType keySignatures{0x2433};
constexpr ContentType chordSymbols{0x2437};
constexpr ContentType pluginPresets{0x2027};

/// The optional features that a session can make use of.
Bytes featureTable() {
    const auto feature = [](std::string_view code, std::string_view name, uint8_t level = 0) {
        return unnamedBlock(0x4421, 1, fourCharacterCode(code), u32(1), u8(level), text(name));
    };
    // The 7 is the number of features that follow and is kept by hand, so adding or removing one
    // means changing it too.
    return unnamedBlock(0x4422, 1, u16(7), feature("PTCF", "ClipFX"), feature("PT7d", "7.1.2 Formats"),
                        feature("PTAm", "Ambisonics Formats"), feature("PTT2", "TestTwoFeat", 2),
                        feature("PTA2", "Ambisonics Formats 4th-7th"), feature("PTAt", "Atmos Formats 5.x.y and 7.x.y"),
                        feature("PTA9", "Atmos Formats 9.x.y"));
}

Bytes markerRulerSlots() {
    constexpr int64_t count = 5;
    Bytes slots = concat(u32(count));
    // A slot carries its number twice, around three zero bytes, so the numbers run from 0 to 4.
    for (int64_t slot = 0; slot < count; ++slot) append(slots, unnamedBlock(0x251C, 2, u32(slot), zeros(3), u32(slot)));
    return block(trackListFilters, 1, slots);
}

Bytes emptyTrackList() {
    const auto noTracks = u32(0);
    constexpr uint8_t isInterleaved = 0;
    constexpr int64_t bitDepth = 24;
    // The feature table says what a session could use; this count of 0 says that nothing is in
    // use.
    const auto noFeaturesInUse = unnamedBlock(0x4420, 1, u16(0));
    return block(trackList, 9, u8(1), zeros(13), noTracks, noTracks, raw(0, isInterleaved), u16(bitDepth), zeros(8),
                 emptyList(ContentType{0x2716}), featureTable(), noFeaturesInUse, markerRulerSlots(),
                 unnamedBlock(0x483D, 1, u16(0)));
}

// Also serves as the content of the group playlists, so a change here shows in two places of the
// result.
Bytes emptyChannelPlaylists() { return block(channelPlaylists, 2, u32(0), emptyList(playlistsEnd, 2)); }

/// Every session lists the time-stretching processor that is built into Pro Tools.
Bytes builtInPluginTable() {
    constexpr uint8_t elasticAudioKind = 4;
    return block(pluginTable, 1, u32(1),
                 block(pluginEntry, 9, u8(elasticAudioKind), text("Polyphonic"), fourCharacterCode("Digi"),
                       fourCharacterCode("FelP"), fourCharacterCode("Poly"), u16(1), u16(1), zeros(3),
                       text("com.avid.aax.fela.2sola"), u32(0), u32(1), u32(0)));
}

/// Each ruler holds its list, and a second copy of the list stands at the top level.
std::vector<Bytes> rulerBlocks() {
    const auto named = [](std::string_view name, uint8_t serial) {
        // The serial is the only byte in which the five identifiers differ, so a new ruler needs
        // one of its own. The owner is passed because `nameRecordBlock` otherwise marks the name
        // as that of a strip.
        return nameRecordBlock(name, {0x4F, 0x1B, 0xA9, 0xE5, serial, 0xC3, 0x9D, 0x1C}, NameOwner::ruler);
    };
    // One point with its default values, so the tempo map is given a single point, whereas the
    // meter map and the marker list are given none.
    const ZelTempoPoint steadyTempo[]{{}};
    const Bytes tempo = tempoMapBlock(steadyTempo, defaultSampleRate);
    const Bytes meter = meterMapBlock({});
    const Bytes markers = markerListBlock({}, 0);
    // The 5 is both the count and the number of rows, and the two must change together.
    const Bytes markerRows = concat(u32(5), repeated(5, unnamedBlock(0x4833, 1, zeros(5))));
    // A ruler stands right before its list. Markers, tempo and meter use one value for both
    // copies, so the two cannot differ.
    return {
        block(markerRuler, 3, named("Markers", 1), markers, u8(0), markerRows),
        markers,
        block(tempoRuler, 2, named("Tempo", 2), tempo, f64(defaultBPM), u8(1), u16(5)),
        tempo,
        block(meterRuler, 1, named("Meter", 3), meter),
        meter,
        unnamedBlock(0x271B, 1, named("Key Signature", 4), emptyList(keySignatures)),
        emptyList(keySignatures),
        unnamedBlock(0x271C, 1, named("Chord Symbols", 5), emptyList(chordSymbols)),
        emptyList(chordSymbols),
    };
}

}  // namespace

std::vector<Bytes> contentBlocks() {
    // A count of 0 and an empty path list. The first two pools below hold this pair twice, the
    // video pool once.
    const Bytes noFiles = concat(u32(0), emptyList(pathList));
    std::vector<Bytes> blocks{
        emptyTrackList(),
        block(trackIdentities, 5, zeros(8), u8(1), u32(0)),
        block(audioPool, 3, noFiles, noFiles),
        unnamedBlock(0x2096, 2, noFiles, noFiles),
        block(videoPool, 2, noFiles),
        emptyChannelPlaylists(),
        block(playlistList, 2, u32(0), emptyList(playlistListEnd, 2)),
        block(groupRegions, 1, u32(0), u32(0)),
        block(groupPlaylists, 1, emptyChannelPlaylists()),
        unnamedBlock(0x242E, 1, emptyList(midiTimelines)),
        unnamedBlock(0x2430, 1, emptyList(videoPlaylistList)),
        builtInPluginTable(),
        emptyList(pluginPresets, 2),
    };
    // The order of the result is the 13 blocks above, these 14 lists, the 11 unnamed ones and the
    // 10 ruler blocks, 48 in all. `midiTimelines` and `videoPlaylistList` thus appear twice, once
    // inside a wrapper above and once on their own.
    for (const ContentType type : namedEmptyLists) blocks.push_back(emptyList(type));
    for (const uint16_t code : unnamedEmptyLists) blocks.push_back(emptyList(ContentType{code}));
    appendAll(blocks, rulerBlocks());
    return blocks;
}

}  // namespace quorvel::ptx::write
