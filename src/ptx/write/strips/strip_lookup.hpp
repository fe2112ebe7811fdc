#pragma once

#include "model/session_spec.hpp"
#include "ptx/format/block.hpp"
#include "support/error.hpp"

// The way around the channel strips of a session being written. A strip that lacks what is asked for throws an `Error`.

namespace quorvel::ptx::write {

/// Something that every strip has.
template <typename T>
T stripPart(const std::optional<T>& part) {
    if (!part) throw Error("a channel strip is incomplete");
    return *part;
}

/// A track and its strip: a view, good until the image changes.
struct TrackStrip {
    const PTXTrackSpec& track;
    format::Block strip;
};

/// Each track with its strip. Strips stand in track order, so no name or identifier has to be matched.
std::vector<TrackStrip> trackStrips(ByteView image, const PTXSessionSpec& spec);

/// Those of them for which `carriesAudio` holds.
std::vector<TrackStrip> audioStrips(ByteView image, const PTXSessionSpec& spec);

/// Whether the strip is that of an audio, aux, routing-folder or instrument track, which have inserts and faders.
bool carriesAudio(const format::Block& strip);

/// The block with the inserts, the faders and the input: a `stripBody`, or an instrument strip itself. An audio strip
/// lists its playlists right behind it.
format::Block stripBody(const format::Block& strip);

/// The block with the name record and the solo flag. A MIDI strip lists its playlists right behind it; a video strip
/// has none.
format::Block stripHead(const format::Block& strip);

/// The block of a MIDI or instrument strip that holds the MIDI controls; that of a MIDI strip holds its mute lane.
format::Block midiControls(const format::Block& strip);

/// The track's identifier.
format::Identifier stripIdentifier(const format::Block& strip);

/// The block with the shown flag, the comment, the timebase and the colour.
format::Block stripView(const format::Block& strip);

/// The block around `stripView`.
format::Block stripViewParent(const format::Block& strip);

/// Where in the payload of a `stripView` the first fields of `trackView` count from.
size_t viewFlagsOffset(const format::Block& view);

/// Where the timebase byte lies in the payload of a `stripView`; the colour follows it.
size_t timebaseOffset(const format::Block& view);

/// The track's own fader entry.
format::Block ownFader(const format::Block& strip);

/// A send that a strip holds: its slot, from 0 for "A", and its fader entry.
struct StripSend {
    int64_t slot;
    format::Block fader;
};

/// The sends that a strip holds, in the order in which it holds them. Only those in use are held.
std::vector<StripSend> stripSends(const format::Block& strip);

/// Their fader entries.
std::vector<format::Block> sendFaders(const format::Block& strip);

/// Some bytes of a strip's body.
struct BodyPlace {
    format::Block body;
    size_t at;
    size_t length;
};

/// Where the sends lie, with their count in front of them.
BodyPlace sendsPlace(const format::Block& strip);

/// The sends of a track whose key is one of the letters "A" to "J", in either case, by slot; of two keys for one slot
/// the upper-case one counts.
std::map<int64_t, const PTXSendSpec*> sendsBySlot(const PTXTrackSpec& track);

/// A send of a track and its fader entry.
struct TrackSend {
    const PTXSendSpec& send;
    format::Block fader;
};

/// Those of `sendsBySlot` that the strip holds.
std::vector<TrackSend> trackSends(const TrackStrip& track);

/// Where the bytes of `inputAssignment` lie.
BodyPlace inputPlace(const format::Block& strip);

/// The block that repeats the assignments of the track's own fader; an instrument strip has none.
std::optional<format::Block> outputList(const format::Block& strip);

}  // namespace quorvel::ptx::write
