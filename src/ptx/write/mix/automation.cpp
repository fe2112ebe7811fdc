/*
 * Turns the volume, pan, mute and send lanes of a session spec into planned replacements of lane
 * blocks. The plan functions go through the strips, split each fader into its parts, and hand the
 * matching block and spec lane to `replaceLane` or the panner helpers, which add to the caller's
 * `ImageEdits`. `alignControlsWithLanes` instead patches the image directly from the lanes it
 * finds there, so the planned edits must have been applied before it runs. The LFE lane of a send
 * is filled where its fader has one already, which `insertLFE` provides.
 */
#include "ptx/write/mix/automation.hpp"

#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/mix/lane_edits.hpp"
#include "ptx/write/mix/surround_pan.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/strip_lookup.hpp"

namespace quorvel::ptx::write::PTXAutomationWriter {

using namespace format;

namespace {

/// The strips whose lanes the writers fill, all of which lie in the one container of strips.
std::vector<TrackStrip> automatedStrips(ByteView image, const PTXSessionSpec& spec) {
    if (!findBlock(image, ContentType::channelStripList)) {
        throw PTXFeatureWriterError("master automation container not found");
    }
    return audioStrips(image, spec);
}

// Two member pointers choose the pair, `lane` in the spec and `block` in the fader, so volume and
// mute share this loop. A track without points keeps the lane it has.
void planOwnLanes(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec, SpecLane PTXTrackSpec::*lane,
                  Block FaderParts::*block, const std::string& laneName, LaneReading reading) {
    for (const auto& [track, strip] : automatedStrips(image, spec)) {
        replaceLane(edits, faderParts(ownFader(strip)).*block, track.*lane,
                    {laneOwner(track) + " " + laneName, reading});
    }
}

// An empty right lane counts like a missing one. The result refers to one of the arguments, and
// `planSendPan` keeps its address, so both must outlive the planning.
const SpecLane& rightPan(const SpecLane& pan, const SpecLane& panR) { return hasPoints(panR) ? panR : pan; }

void planSendPan(ImageEdits& edits, const FaderParts& fader, const PTXSendSpec& send, const std::string& name) {
    PannerLanes left = send.surround ? sendPannerLanes(*send.surround) : PannerLanes{};
    // Lanes without points go first. Otherwise an empty `frontPan` would block the plain pan in
    // the `emplace` below, and an empty later slot would ask for all slots for nothing.
    std::erase_if(left, [](const auto& slot) { return !hasPoints(*slot.second); });
    // Points for `frontRear` alone ask for all slots, while points for `rearPan` alone leave the
    // panner's size as it is.
    const bool needsAllSlots = left.upper_bound(PannerSlot::rearPan) != left.end();
    PannerLanes right = left;
    // The front pan of a surround panner holds over the plain pan.
    left.emplace(PannerSlot::frontPan, &send.pan);
    right.emplace(PannerSlot::frontPan, &rightPan(send.pan, send.panR));

    const PannerSize size = needsAllSlots ? PannerSize::allSlots : PannerSize::unchanged;
    replacePannerLanes(edits, fader.leftPanner, left, name, size);
    replacePannerLanes(edits, fader.rightPanner, right, name + " right", size);
}

/// The first value of a lane, which holds from the start of the session.
int16_t restingValue(const Block& lane) { return stripPart(lane.read(Field<int16_t>{laneRecord::firstValue})); }

/// Sessions that Pro Tools saves hold each control's position, in both of its copies, as its lane starts. A fader
/// muted without a lane of its own, as a muted send is, gets a lane that starts muted.
void alignControls(Bytes& image, const Block& entry) {
    const FaderParts fader = faderParts(entry);
    const int32_t volume = restingValue(fader.volume);
    // Either source makes the mute. A muted send whose lane is a single point at 0 has the flag in
    // its state, so both copies become 1 and the lane's first value becomes 1 too. A lane with
    // more points keeps its start.
    const bool muted = restingValue(fader.mute) != 0 || stripPart(fader.state.read(controlState::muted)) != 0;
    for (const size_t copy : {size_t{0}, controlState::secondCopy}) {
        patch(image, fader.state, controlState::volume.from(copy), volume);
        patch(image, fader.state, controlState::muted.from(copy), muted);
    }
    if (muted && stripPart(fader.mute.read(laneRecord::pointCount)) == 1) {
        patch(image, fader.mute, Field<int16_t>{laneRecord::firstValue}, int16_t{1});
    }
}

}  // namespace

void alignControlsWithLanes(Bytes& image, const PTXSessionSpec& spec) {
    for (const auto& [track, strip] : automatedStrips(image, spec)) {
        alignControls(image, ownFader(strip));
        for (const Block& send : sendFaders(strip)) alignControls(image, send);
    }
}

void planVolumeAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec) {
    planOwnLanes(edits, image, spec, &PTXTrackSpec::volume, &FaderParts::volume, "volume", LaneReading::linear);
}

void planPanAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec) {
    for (const auto& [track, strip] : automatedStrips(image, spec)) {
        const FaderParts fader = faderParts(ownFader(strip));
        replacePanLane(edits, fader.leftPanner, track.pan, laneOwner(track));
        replacePanLane(edits, fader.rightPanner, rightPan(track.pan, track.panR), laneOwner(track) + " right");
    }
}

void planMuteAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec) {
    planOwnLanes(edits, image, spec, &PTXTrackSpec::mute, &FaderParts::mute, "mute", LaneReading::stepOn);
}

void planSendAutomation(ImageEdits& edits, ByteView image, const PTXSessionSpec& spec) {
    for (const TrackStrip& track : automatedStrips(image, spec)) {
        for (const auto& [send, entry] : trackSends(track)) {
            const FaderParts fader = faderParts(entry);
            if (fader.assignments.empty()) continue;
            const std::string name = laneOwner(track.track, send);
            replaceLane(edits, fader.volume, send.volume, {name + " volume"});
            replaceLane(edits, fader.mute, send.mute, {name + " mute", LaneReading::stepOn});
            if (send.surround && fader.lfe.lane) {
                replaceLane(edits, *fader.lfe.lane, send.surround->lfe, {name + " LFE"});
            }
            planSendPan(edits, fader, send, name);
        }
    }
}

}  // namespace quorvel::ptx::write::PTXAutomationWriter
