/*
 * Writes the track settings that need no automation: colour, solo, mute and active states, notes,
 * folder membership, hiding and fixed pans. Values of a fixed size are patched into the image at
 * once, which moves nothing. Notes and the folder list can change in length, so they are collected
 * in `ImageEdits` until all strips are done, and the blocks found at the start stay valid
 * throughout the loop.
 */
#include "ptx/write/mix/track_data.hpp"

#include <algorithm>

#include "ptx/format/mixer_layout.hpp"
#include "ptx/write/mix/folder_nesting.hpp"

#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "ptx/write/tracks/track_lists.hpp"
#include "ptx/write/tracks/window_rows.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

// The flag is the byte just ahead of the child, so it is found from the child's start, at whatever
// offset that lies.
void setFlagBefore(Bytes& image, const Block& parent, const Block& child, bool flag) {
    patch(image, parent, parent.startOf(child) - sizeof(uint8_t), u8(flag));
}

void setFlagBehind(Bytes& image, const Block& parent, const Block& child, bool flag) {
    patch(image, parent, parent.endOf(child), u8(flag));
}

void writeFaderState(Bytes& image, const FaderParts& fader, const PTXTrackSpec& track) {
    // A lane of one point that is not 0 makes a fixed mute. A lane of 1 and then 0 clears the
    // control here, and `alignControlsWithLanes`, run later, sets it by the lane's first value.
    const bool staysMuted = track.mute && track.mute->size() == 1 && track.mute->front().raw != 0;
    patch(image, fader.state, controlState::muted, staysMuted);
    for (const Block& output : fader.assignments) patch(image, output, assignment::effective, track.active);
}

/// Every strip's view has a colour, as the video tracks of saved sessions show; MIDI and video strips have no place
/// for a solo or an active state that sessions show.
void writeTrackState(Bytes& image, const PTXTrackSpec& track, const Block& strip) {
    const Block view = stripView(strip);
    if (track.color) {
        patch(image, view, timebaseOffset(view) + trackView::color, raw(track.color->first, track.color->second));
    }
    if (!carriesAudio(strip)) return;
    const Block head = stripHead(strip);
    setFlagBehind(image, head, requireChild(head, {ContentType::nameRecord}), track.solo);
    setFlagBehind(image, stripViewParent(strip), view, track.soloSafe);
    const Block body = stripBody(strip);
    setFlagBefore(image, body, requireChild(body, {ContentType::insertSlots}), track.active);
    writeFaderState(image, faderParts(ownFader(strip)), track);
}

void planTrackNotes(ImageEdits& edits, const Block& view, std::string_view notes) {
    const size_t at = viewFlagsOffset(view) + trackView::comment;
    // The old text is cut from `at` to its own end, so the new one may be shorter or longer.
    edits.splice(view, at, stripPart(view.text(at)).end - at, concat(text(notes)));
}

/// The position of a control is also the one point of its lane. A panner without that lane, such as the second one of
/// a mono track, pans nothing.
void setStaticPan(Bytes& image, const Block& state, Field<int32_t> control, const Block& panner, int64_t pan) {
    const std::optional<Block> lane = laneSlots(panner).front().lane;
    if (!lane) return;
    // Clamping comes before the cast, so that a large pan cannot wrap: 70000 becomes 100, where
    // the cast alone would give 4464.
    const auto value = static_cast<int16_t>(std::clamp<int64_t>(pan, -100, 100));
    patch(image, state, control, value);
    // `alignControlsWithLanes` covers level and mute but not pan, so both copies and the lane are
    // made to agree here.
    patch(image, state, control.from(controlState::secondCopy), value);
    patch(image, *lane, laneRecord::firstValue, i16(value));
}

}  // namespace

void writeAllTrackData(Bytes& image, const PTXSessionSpec& spec) {
    const std::vector<TrackStrip> tracks = trackStrips(image, spec);
    ImageEdits edits;
    for (const auto& [track, strip] : tracks) {
        writeTrackState(image, track, strip);
        if (!track.commonExtras->notes.empty()) planTrackNotes(edits, stripView(strip), track.commonExtras->notes);
    }
    // The membership block is looked up even when no folder has members, so the image has to
    // contain one.
    planFolderNesting(edits, requireBlock(image, ContentType::folderMembership), tracks);
    edits.applyTo(image);
}

void PTXRoutingWriter::writeHiddenFlags(Bytes& image, const PTXSessionSpec& spec) {
    // Without a hidden track the flags in the image stay as they are. With one, each strip gets
    // its flag written, so the visible tracks are set to shown as well.
    if (std::ranges::none_of(spec.tracks, &PTXTrackSpec::hidden)) return;
    for (const auto& [track, strip] : trackStrips(image, spec)) {
        const Block view = stripView(strip);
        patch(image, view, trackView::shown.from(viewFlagsOffset(view)), !track.hidden);
    }
    hideInTrackList(image, spec.tracks);
    hideWindowRows(image, spec.tracks);
}

void PTXRoutingWriter::writeStaticPan(Bytes& image, const PTXSessionSpec& spec) {
    for (const auto& [track, strip] : audioStrips(image, spec)) {
        // A track of another kind that lies in an audio strip keeps the pans it has.
        if (track.type != ZelTrackKind::audio && strip.type == ContentType::audioStrip) continue;
        const FaderParts fader = faderParts(ownFader(strip));
        if (track.commonExtras->panStaticL)
            setStaticPan(image, fader.state, controlState::pan, fader.leftPanner, *track.commonExtras->panStaticL);
        if (track.commonExtras->panStaticR) {
            setStaticPan(image, fader.state, controlState::rightPan, fader.rightPanner,
                         *track.commonExtras->panStaticR);
        }
    }
}

}  // namespace quorvel::ptx::write
