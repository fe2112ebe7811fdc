#pragma once

#include <string_view>

// The lines that this program adds to the EXT chunks of a project it writes, to carry what REAPER cannot hold; the
// reader gives them back to the mapping. A project that REAPER made has none of them.

namespace quorvel::rpp::read {

/// Of an item: where, in seconds from its start, the cut of the crossfade at its start lies (`RPPItem::crossfadeCut`).
constexpr std::string_view crossfadeCutKey = "QUORVEL_CROSSFADE_CUT";

/// Of the project: the name of the Pro Tools master fader that the master stands for (`RPPProject::masterFaderName`).
constexpr std::string_view masterFaderKey = "QUORVEL_MASTER_FADER";

/// Of a track: that it was an instrument track (`RPPTrack::notedAsInstrument`), an audio track that records a bus
/// (`RPPTrack::takesBusInput`), an inactive track and whether it was muted of its own (`RPPTrack::notedAsInactive`,
/// `RPPTrack::mutedWhileInactive`), or an aux that nothing fed (`RPPTrack::notedAsAux`).
constexpr std::string_view instrumentNoteKey = "QUORVEL_INSTRUMENT";
constexpr std::string_view busInputKey = "QUORVEL_BUS_INPUT";
constexpr std::string_view inactiveNoteKey = "QUORVEL_INACTIVE";
constexpr std::string_view auxNoteKey = "QUORVEL_AUX";

}  // namespace quorvel::rpp::read
