/*
 * Gathers how a track is shown and switched from two parts of its channel strip: the view blocks
 * among the strip's children, and the switches in its body. Many fields have no fixed offset, so
 * they are found from the end or start of a neighbouring block. What cannot be found leaves the
 * defaults of PTXTrackState in place.
 */
#include "ptx/read/track_state.hpp"

#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr ContentType viewTypes[] = {ContentType::audioView, ContentType::masterView, ContentType::auxView,
                                     ContentType::videoView, ContentType::midiView};

void readTrackView(const Block& view, PTXTrackState& state) {
    const auto first = view.childAt(0);
    if (!first) return;
    const size_t base = view.endOf(*first);
    // A missing byte does not equal 0, so only a stored 0 hides the track. Nothing here clears a
    // `hidden` that came from the track list.
    if (view.read(trackView::shown.from(base)) == 0) state.hidden = true;

    auto comment = readName(view, base + trackView::comment);
    if (!comment) return;
    state.notes = std::move(comment->text);

    // The comment varies in length and the display block may be absent, so each step counts from
    // the end of the one before. Without a display block, timebase and colour follow the flag
    // directly.
    const auto hasDisplay = trackView::hasDisplayBlock.from(comment->end);
    const auto display = readOrZero(view, hasDisplay) != 0 ? view.childAt(hasDisplay.end()) : std::nullopt;
    const size_t rest = display ? view.endOf(*display) : hasDisplay.end();
    state.isTickBased = view.read(trackView::timebase.from(rest)) == timebaseCode::ticks;
    state.color = readColor(view, rest + trackView::color);
}

void readViews(const Block& strip, PTXTrackState& state) {
    for (const Block& child : strip.children()) {
        // The track view lies either in a mix view, the first child of one of the strip's
        // children, or directly in one of `viewTypes`. The first one found settles the state.
        const auto mixView = child.childAt(0);
        const bool hasMixView = mixView && mixView->type == ContentType::mixView;
        if (!hasMixView && !isOneOf(child.type, viewTypes)) continue;

        const Block& parent = hasMixView ? *mixView : child;
        const auto view = parent.child(ContentType::trackView);
        if (!view) continue;
        readTrackView(*view, state);
        // Only a mix view is read for solo-safe, from the byte right behind its track view.
        state.soloSafe = hasMixView && readFlag(parent, parent.endOf(*view));
        return;
    }
}

void readSwitches(const Block& body, PTXTrackState& state) {
    const auto head = body.child(ContentType::stripHead);
    if (const auto name = head ? head->child(ContentType::nameRecord) : std::nullopt) {
        state.solo = readFlag(*head, head->endOf(*name));
    }
    // The active switch is the byte right in front of the insert slots or, in a body without them,
    // in front of the MIDI controls.
    auto behindFlag = body.child(ContentType::insertSlots);
    if (!behindFlag) behindFlag = body.child(ContentType::midiControls);
    // Where no byte stands before that block, the switch is not there to read, and the track plays.
    if (behindFlag && body.startOf(*behindFlag) > 0) state.active = readFlag(body, body.startOf(*behindFlag) - 1);
}

}  // namespace

PTXTrackState readTrackState(const PTXTrack& track) {
    PTXTrackState state{.hidden = track.isHiddenInList};
    if (track.strip) {
        readViews(*track.strip, state);
        readSwitches(stripBody(*track.strip), state);
    }
    return state;
}

}  // namespace quorvel::ptx::read
