#pragma once

#include "rpp/map/mapping.hpp"

namespace quorvel::rpp::map {

/// What a clip is called: its item's name, else its file's, without a common audio extension.
std::string mediaBaseName(const read::RPPItem& item);

/// Reports that an item of the track called `trackName` is not in the session, and why.
void reportSkippedItem(Mapping& mapping, const SharedText& trackName, const read::RPPItem& item, std::string reason);

/// The same for an item whose numbers no session can hold.
void reportItemOutOfRange(Mapping& mapping, const SharedText& trackName, const read::RPPItem& item);

/// Names what the take of a MIDI item does that its clip does not carry, as `makeClip` names it for a clip of audio:
/// its play rate, its effects, its envelopes and the item's other takes among them.
void reportDroppedMIDITakeSettings(Mapping& mapping, const SharedText& trackName, const std::string& clipName,
                                   const read::RPPItem& item);

/// Names an item that plays all of its takes at once, of which a clip plays one.
void reportAllTakesPlaying(Mapping& mapping, const SharedText& trackName, const read::RPPItem& item);

/// The clip for an item with a file, which joins the pool. What it cannot carry is reported under `trackName`, and so
/// is an item that gives no clip at all.
std::optional<ZelNestedClip> makeClip(Mapping& mapping, const read::RPPItem& item, const SharedText& trackName,
                                      const ZelTrack& destination);

}  // namespace quorvel::rpp::map
