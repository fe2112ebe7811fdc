/*
 * Finds the parts of a channel strip by walking its blocks from front to back, since names,
 * playlists and sends vary in length and shift what lies behind them. Lookups build on one
 * another: the body leads to the track's own fader, that to the sends, those to the input, and the
 * input to the list of outputs. Nothing is remembered between calls, and offsets count within the
 * payload of the block they were taken from. `stripPart` turns a missing piece into an `Error`.
 */
#include "ptx/write/strips/strip_lookup.hpp"

#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// The child of an audio, aux, MIDI or video strip that says how its track looks.
Block viewBlock(const Block& strip) {
    switch (strip.type) {
        case ContentType::audioStrip: return requireChild(strip, {ContentType::audioView});
        // The view is taken by its position right behind the MIDI controls, not searched for by
        // type.
        case ContentType::midiStrip: return stripPart(strip.childAt(strip.endOf(midiControls(strip))));
        case ContentType::instrumentStrip: return requireChild(strip, {ContentType::midiView});
        case ContentType::videoStrip: return requireChild(strip, {ContentType::videoView});
        default: return requireChild(strip, {ContentType::auxView});
    }
}

}  // namespace

std::vector<TrackStrip> trackStrips(ByteView image, const PTXSessionSpec& spec) {
    const std::vector<Block> strips = requireBlock(image, ContentType::channelStripList).items().all();
    // The pairing below goes by index alone, so this check keeps `spec.tracks[i]` in range: three
    // strips for two tracks throw here.
    if (strips.size() != spec.tracks.size()) throw Error("the session does not have one channel strip for each track");
    std::vector<TrackStrip> result;
    result.reserve(strips.size());
    // The entry refers to the track inside `spec`, which has to outlive the result.
    for (size_t i = 0; i < strips.size(); ++i) result.push_back({spec.tracks[i], strips[i]});
    return result;
}

std::vector<TrackStrip> audioStrips(ByteView image, const PTXSessionSpec& spec) {
    std::vector<TrackStrip> result;
    for (const TrackStrip& track : trackStrips(image, spec)) {
        if (carriesAudio(track.strip)) result.push_back(track);
    }
    return result;
}

bool carriesAudio(const Block& strip) {
    return strip.type == ContentType::audioStrip || strip.type == ContentType::auxStrip ||
           strip.type == ContentType::instrumentStrip;
}

Block stripBody(const Block& strip) {
    return strip.type == ContentType::instrumentStrip ? strip : requireChild(strip, {ContentType::stripBody});
}

Block stripHead(const Block& strip) {
    return requireChild(carriesAudio(strip) ? stripBody(strip) : strip, {ContentType::stripHead});
}

Block midiControls(const Block& strip) {
    if (strip.type == ContentType::instrumentStrip) return requireChild(strip, {ContentType::midiControls});
    // Some playlist numbers look like a block, so the list is stepped over.
    const auto timelineCount = midiStripTimelineCount.from(strip.endOf(stripHead(strip)));
    // The count is followed by one u32 per playlist and then the flag byte. With one playlist, the
    // flag lies 4 bytes behind the count and the controls 5 bytes behind it.
    const size_t activeFlag = timelineCount.end() + sizeof(uint32_t) * stripPart(strip.read(timelineCount));
    return stripPart(strip.childAt(activeFlag + sizeof(uint8_t)));
}

Identifier stripIdentifier(const Block& strip) {
    const Block head = strip.type == ContentType::videoStrip ? strip : stripHead(strip);
    const Block record = requireChild(head, {ContentType::nameRecord});
    // The identifier lies behind the name, whose length varies, so the end of the name is found
    // first.
    return stripPart(readIdentifier(record.payload, stripPart(record.text(0)).end + nameRecordIdentifier));
}

Block stripViewParent(const Block& strip) {
    const Block view = viewBlock(strip);
    return strip.type == ContentType::videoStrip ? view : requireChild(view, {ContentType::mixView});
}

Block stripView(const Block& strip) { return requireChild(stripViewParent(strip), {ContentType::trackView}); }

size_t viewFlagsOffset(const Block& view) { return view.endOf(stripPart(view.childAt(0))); }

size_t timebaseOffset(const Block& view) {
    const size_t commentEnd = stripPart(view.text(viewFlagsOffset(view) + trackView::comment)).end;
    const auto hasDisplayBlock = trackView::hasDisplayBlock.from(commentEnd);
    // Without a display block the timebase follows the flag at once; with one, it lies behind that
    // block.
    if (stripPart(view.read(hasDisplayBlock)) == 0) return hasDisplayBlock.end();
    return view.endOf(stripPart(view.childAt(hasDisplayBlock.end())));
}

Block ownFader(const Block& strip) { return requireChild(stripBody(strip), {ContentType::faderEntry}); }

std::vector<StripSend> stripSends(const Block& strip) {
    const Block body = stripBody(strip);
    const Field<uint16_t> count{body.endOf(ownFader(strip))};
    std::vector<StripSend> sends;
    size_t at = count.end();
    for (uint16_t left = stripPart(body.read(count)); left > 0; --left) {
        // A send is a u16 slot with its fader block right behind. If the count lies at 100, the
        // first slot is at 102 and its fader at 104; if that fader ends at 300, the next slot is
        // read at 300.
        const Field<uint16_t> slot{at};
        sends.push_back({stripPart(body.read(slot)), stripPart(body.childAt(slot.end()))});
        at = body.endOf(sends.back().fader);
    }
    return sends;
}

std::vector<Block> sendFaders(const Block& strip) {
    return mapped(stripSends(strip), [](const StripSend& send) { return send.fader; });
}

BodyPlace sendsPlace(const Block& strip) {
    const Block body = stripBody(strip);
    const size_t at = body.endOf(ownFader(strip));
    const std::vector<StripSend> sends = stripSends(strip);
    // Without sends the place is the count alone. If the own fader ends at 100, the length is then
    // 2; with a last send that ends at 300 it is 200.
    const size_t end = sends.empty() ? at + sizeof(uint16_t) : body.endOf(sends.back().fader);
    return {body, at, end - at};
}

std::map<int64_t, const PTXSendSpec*> sendsBySlot(const PTXTrackSpec& track) {
    std::map<int64_t, const PTXSendSpec*> sends;
    for (const auto& [letter, send] : track.sends) {
        // `emplace` keeps the entry that is already there, so the first key met for a slot wins;
        // the upper-case rule rests on `track.sends` yielding "A" before "a". The pointers lead
        // into `track`, which must outlive the map.
        if (const auto slot = sendSlotIndex(asciiUppercased(letter))) sends.emplace(*slot, &send);
    }
    return sends;
}

std::vector<TrackSend> trackSends(const TrackStrip& track) {
    std::vector<TrackSend> sends;
    if (track.track.sends.empty()) return sends;
    const std::map<int64_t, const PTXSendSpec*> specs = sendsBySlot(track.track);
    for (const auto& [slot, fader] : stripSends(track.strip)) {
        // Only slots found on both sides get here, in the order of the strip and not of the
        // letters.
        if (const PTXSendSpec* send = valueOr(specs, slot)) sends.push_back({*send, fader});
    }
    return sends;
}

BodyPlace inputPlace(const Block& strip) {
    const size_t at = [&] {
        if (strip.type == ContentType::instrumentStrip) {
            return strip.endOf(midiControls(strip)) + inputNameBehindMIDIControls;
        }
        const BodyPlace sends = sendsPlace(strip);
        return sends.at + sends.length + afterSends::inputName;
    }();
    const Block body = stripBody(strip);
    // The length runs from the start of the name to a fixed distance behind its end, so it grows
    // with the name.
    return {body, at, stripPart(body.text(at)).end + inputBehindName - at};
}

std::optional<Block> outputList(const Block& strip) {
    if (strip.type == ContentType::instrumentStrip) return std::nullopt;
    const BodyPlace input = inputPlace(strip);
    // Only an instrument strip gives an empty result; another strip whose list is missing throws.
    return stripPart(input.body.child(ContentType::outputList, input.at + input.length));
}

}  // namespace quorvel::ptx::write
