/*
 * Sorts the blocks of a fader, a track's own or a send's, and decodes them into lanes of points.
 * readFader only files the child blocks by kind and order, and its Fader is what the other readers
 * work from. readFaderLanes and readSurroundPan decode the same panner blocks, the one as plain
 * pan and the other as a surround panner, and both find a lane through pannerLane. readTrackLanes
 * chooses between a track's fader entry and its MIDI controls, and gives empty lanes for a track
 * without a strip.
 */
#include "ptx/read/faders.hpp"

#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

enum Side : size_t { left, right };

// An assignment whose name is empty or does not read is dropped, as the name is all that says
// which path it feeds.
void addAssignment(Fader& fader, const Block& block) {
    auto name = readName(block, assignment::pathName);
    if (!name || name->text.empty()) return;
    fader.assignments.push_back({std::move(name->text), readOrZero(block, assignment::active) != 0});
}

/// Each slot of a panner is a flag and, when that is set, a lane.
std::optional<Block> pannerLane(const Fader& fader, Side side, PannerSlot wanted) {
    const Block* panner = elementAt(fader.panners, size_t{side});
    if (!panner) return std::nullopt;
    // Slots have no fixed size, so the walk starts at the first one each time. If slot 0 is unset
    // and slot 1 has a lane that ends at 40, slot 1 has its flag at 1 and its lane at 2, and slot
    // 2 starts at 40.
    size_t at = 0;
    for (size_t slot = 0;; ++slot) {
        const auto lane = readFlag(*panner, at) ? panner->childAt(at + 1) : std::nullopt;
        if (PannerSlot{slot} == wanted) return lane;
        at = lane ? panner->endOf(*lane) : at + 1;
    }
}

// Lets a surround pan tell a lane that holds nothing from one with points.
template <typename Point>
Lane<Point> absentIfEmpty(std::vector<Point> points) {
    return points.empty() ? std::nullopt : std::optional(std::move(points));
}

}  // namespace

Fader readFader(const Block& block) {
    Fader fader{block};
    // The order of the children matters. Lanes are told apart by place alone: the first is the
    // volume, the second the mute, and a later one the LFE. Lanes that follow a panner are passed
    // over.
    for (const Block& child : block.children()) {
        if (child.type == ContentType::controlState) {
            // A field that cannot be read does not equal 0, so such a fader counts as post-fader,
            // and by the next line as not muted.
            fader.preFader = child.read(controlState::postFader) == 0;
            fader.muteButton = readOrZero(child, controlState::muted) != 0;
        } else if (child.type == ContentType::assignment) {
            addAssignment(fader, child);
        } else if (child.type == ContentType::panner) {
            fader.panners.push_back(child);
        } else if (child.type == ContentType::lane && fader.panners.empty()) {
            (!fader.volume ? fader.volume : !fader.mute ? fader.mute : fader.lfe) = child;
        }
    }
    return fader;
}

FaderLanes readFaderLanes(const Fader& fader, std::string_view trackFormat, const SessionClock& clock) {
    FaderLanes lanes{decodeVolumePoints(fader.volume, clock), decodeMutePoints(fader.mute, clock)};
    // A pressed mute button replaces a lane of at most one point with a mute from position 0 on. A
    // lane of two or more points is automation and stays as it is.
    if (fader.muteButton && lanes.mute.size() <= 1) lanes.mute = {{0, true}};

    const bool isStereo = trackFormat == "stereo";
    if (isStereo || trackFormat == "mono")
        lanes.pan = decodePanPoints(pannerLane(fader, left, PannerSlot::frontPan), clock);
    if (isStereo) lanes.panR = decodePanPoints(pannerLane(fader, right, PannerSlot::frontPan), clock);
    return lanes;
}

FaderLanes readTrackLanes(const PTXTrack& track, const SessionClock& clock) {
    if (!track.strip) return {};
    const Block body = stripBody(*track.strip);
    // A fader entry goes before MIDI controls, which are looked for only without one.
    if (const auto fader = body.child(ContentType::faderEntry))
        return readFaderLanes(readFader(*fader), track.format, clock);

    const auto controls = body.child(ContentType::midiControls);
    return {.mute = decodeMutePoints(controls ? controls->child(ContentType::lane) : std::nullopt, clock)};
}

ZelSurroundPan readSurroundPan(const Fader& fader, bool isStereo, const SessionClock& clock) {
    // Surround points keep the raw values of the lane, where readFaderLanes decodes the front pan
    // into pan points.
    const auto lane = [&](Side side, PannerSlot slot) {
        return absentIfEmpty(mapped(decodeLane(pannerLane(fader, side, slot), clock), [](ParameterPoint point) {
            return SurroundPoint{point.pos, point.raw};
        }));
    };
    ZelSurroundPan pan;
    pan.isStereo = isStereo;
    pan.frontPan = lane(left, PannerSlot::frontPan);
    pan.rearPan = lane(left, PannerSlot::rearPan);
    pan.frontRear = lane(left, PannerSlot::frontRear);
    pan.divergenceFront = lane(left, PannerSlot::divergenceFront);
    pan.divergenceRear = lane(left, PannerSlot::divergenceRear);
    pan.divergenceFR = lane(left, PannerSlot::divergenceFrontRear);
    pan.centerPercent = lane(left, PannerSlot::centerPercent);
    pan.sidePercent = lane(left, PannerSlot::sidePercent);
    pan.heightL = lane(left, PannerSlot::height);
    pan.size = lane(left, PannerSlot::size);
    // The LFE level is a lane of the fader itself, not a panner slot, so both sides share one, and
    // it is decoded as a volume.
    pan.lfe = absentIfEmpty(decodeVolumePoints(fader.lfe, clock));
    // For a mono track the members of the right side stay absent.
    if (!isStereo) return pan;
    pan.frontPanR = lane(right, PannerSlot::frontPan);
    pan.rearPanR = lane(right, PannerSlot::rearPan);
    pan.frontRearR = lane(right, PannerSlot::frontRear);
    pan.divergenceFrontR = lane(right, PannerSlot::divergenceFront);
    pan.divergenceRearR = lane(right, PannerSlot::divergenceRear);
    pan.divergenceFRR = lane(right, PannerSlot::divergenceFrontRear);
    pan.centerPercentR = lane(right, PannerSlot::centerPercent);
    pan.sidePercentR = lane(right, PannerSlot::sidePercent);
    pan.heightR = lane(right, PannerSlot::height);
    pan.sizeR = lane(right, PannerSlot::size);
    return pan;
}

}  // namespace quorvel::ptx::read
