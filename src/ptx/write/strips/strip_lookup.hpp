#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/block.hpp"
#include "support/error.hpp"

// The way around the channel strips of a session being written. A strip that lacks what is asked for throws an `Error`.

namespace quorvel::ptx {

/// Something that every strip has.
template <typename T>
T stripPart(const std::optional<T>& part) {
    if (!part) throw Error("a channel strip is incomplete");
    return *part;
}

/// A track and its strip: a view, good until the image changes.
struct TrackStrip {
    const PTXTrackSpec& track;
    Block strip;
};

/// Each track with its strip. Strips stand in track order, so no name or identifier has to be matched.
std::vector<TrackStrip> trackStrips(ByteView image, const PTXSessionSpec& spec);

/// Those of them for which `carriesAudio` holds.
std::vector<TrackStrip> audioStrips(ByteView image, const PTXSessionSpec& spec);

/// Whether the strip is that of an audio, aux, routing-folder or instrument track, which have inserts and faders.
bool carriesAudio(const Block& strip);

/// The block with the inserts, the faders and the input: a `stripBody`, or an instrument strip itself. An audio strip
/// lists its playlists right behind it.
Block stripBody(const Block& strip);

/// The block with the name record and the solo flag. A MIDI strip lists its playlists right behind it; a video strip
/// has none.
Block stripHead(const Block& strip);

/// The block of a MIDI or instrument strip that holds the MIDI controls; that of a MIDI strip holds its mute lane.
Block midiControls(const Block& strip);

/// The track's identifier.
Identifier stripIdentifier(const Block& strip);

/// The block with the shown flag, the comment, the timebase and the colour.
Block stripView(const Block& strip);

/// The block around `stripView`.
Block stripViewParent(const Block& strip);

/// Where in the payload of a `stripView` the first fields of `trackView` count from.
size_t viewFlagsOffset(const Block& view);

/// Where the timebase byte lies in the payload of a `stripView`; the colour follows it.
size_t timebaseOffset(const Block& view);

/// The track's own fader entry.
Block ownFader(const Block& strip);

/// The fader entries of the sends "A" to "J".
std::vector<Block> sendFaders(const Block& strip);

/// A send of a track and its fader entry.
struct TrackSend {
    const PTXSendSpec& send;
    Block fader;
};

/// The sends of a track whose key is one of the letters "A" to "J", in either case; one for each slot.
std::vector<TrackSend> trackSends(const TrackStrip& track);

/// Where in a strip's body the bytes of `inputAssignment` lie.
struct InputPlace {
    Block body;
    size_t at;
    size_t length;
};
InputPlace inputPlace(const Block& strip);

/// The block that repeats the assignments of the track's own fader; an instrument strip has none.
std::optional<Block> outputList(const Block& strip);

}  // namespace quorvel::ptx
