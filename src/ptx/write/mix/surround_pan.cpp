/*
 * Writes the lanes of surround panners in two passes that must run in order. `insertLFE` puts
 * resting LFE lanes into the faders that need one and applies them; `writeSurroundPanAutomation`
 * then fills the tracks' panners by the format of the output bus and takes the LFE lane as
 * present. For sends, `sendPannerLanes` just picks the lanes out, and `planSendAutomation` plans
 * them. One table links each slot to its left and right lane in the spec.
 */
#include "ptx/write/mix/surround_pan.hpp"

#include <unordered_map>

#include "model/channel_format.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/lane_encoding.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// A control of a surround panner, and its lanes for the left or only channel and for the right one.
struct PannerParameter {
    PannerSlot slot;
    SpecLane PTXSurroundPanSpec::*left;
    SpecLane PTXSurroundPanSpec::*right;
};

using Panner = PTXSurroundPanSpec;
constexpr PannerParameter pannerParameters[] = {
    {PannerSlot::frontPan, &Panner::frontPan, &Panner::frontPanR},
    {PannerSlot::rearPan, &Panner::rearPan, &Panner::rearPanR},
    {PannerSlot::frontRear, &Panner::frontRear, &Panner::frontRearR},
    {PannerSlot::divergenceFront, &Panner::divergenceFront, &Panner::divergenceFrontR},
    {PannerSlot::divergenceRear, &Panner::divergenceRear, &Panner::divergenceRearR},
    {PannerSlot::divergenceFrontRear, &Panner::divergenceFR, &Panner::divergenceFRR},
    {PannerSlot::centerPercent, &Panner::centerPercent, &Panner::centerPercentR},
    {PannerSlot::sidePercent, &Panner::sidePercent, &Panner::sidePercentR},
    {PannerSlot::height, &Panner::heightL, &Panner::heightR},
    {PannerSlot::size, &Panner::size, &Panner::sizeR},
};

/// Whether a panner into that format, which is empty when it is not known, has the control.
bool hasControl(std::string_view outputFormat, PannerSlot slot) {
    // For "3.0" the default branch drops the rear pan, the front-rear pan, and the rear and
    // front-rear divergence. An empty format keeps these four.
    switch (slot) {
        case PannerSlot::frontPan:
        case PannerSlot::divergenceFront:
        case PannerSlot::centerPercent: return true;
        case PannerSlot::sidePercent: return channelCount(outputFormat) >= 5;
        case PannerSlot::height: return findHeightFormat(outputFormat) != nullptr;
        case PannerSlot::size: return outputFormat == "7.1.2";
        default: return outputFormat != "3.0";
    }
}

// The search for ".1" is plain text, so the name must be a known format first: "7.1.2" passes,
// "5.0" does not.
bool hasLFEChannel(std::string_view format) { return isKnownFormat(format) && contains(format, ".1"); }

void planLFELane(ImageEdits& edits, const Block& entry, const std::optional<Panner>& panner) {
    if (!panner || !hasPoints(panner->lfe)) return;
    const LaneSlot slot = faderParts(entry).lfe;
    // The new lane rests at 0 and gets its points in a later pass. An entry that has a lane is
    // left alone, so a second run adds nothing.
    if (!slot.lane) edits.splice(entry, slot.at, 1, filledSlot(restingLaneBlock(0)));
}

void planTrackPanner(ImageEdits& edits, const TrackStrip& owner, std::string_view outputFormat) {
    const Panner& panner = *owner.track.surroundPan;
    const bool hasRightChannel = owner.track.format == "stereo" && outputFormat != "3.0";
    PannerLanes left;
    PannerLanes right;
    for (const auto& [slot, leftLane, rightLane] : pannerParameters) {
        if (!hasControl(outputFormat, slot)) continue;
        // A lane that is set but has no points still counts here, so it too makes the panners get
        // all their slots.
        if (panner.*leftLane) left[slot] = &(panner.*leftLane);
        if (hasRightChannel && panner.*rightLane) right[slot] = &(panner.*rightLane);
    }
    const bool writesLFE = hasPoints(panner.lfe) && hasLFEChannel(outputFormat);
    // With nothing to write, the panners stay as they are. Past this point the empty slots of both
    // are filled, even if only the LFE level has points.
    if (left.empty() && right.empty() && !writesLFE) return;

    const FaderParts fader = faderParts(ownFader(owner.strip));
    const std::string name = laneOwner(owner.track);
    // `insertLFE` goes by the points alone and not by the format, so after it the lane exists for
    // each track that gets here.
    if (writesLFE) replaceLane(edits, stripPart(fader.lfe.lane), panner.lfe, {name + " LFE"});
    replacePannerLanes(edits, fader.leftPanner, left, name, PannerSize::allSlots);
    replacePannerLanes(edits, fader.rightPanner, right, name + " right", PannerSize::allSlots);
}

}  // namespace

PannerLanes sendPannerLanes(const PTXSurroundPanSpec& panner) {
    PannerLanes lanes;
    for (const PannerParameter& parameter : pannerParameters) {
        // Slots compare by number, so this leaves out the side percentage, the height and the
        // size. Lanes without points are included; `planSendPan` removes them.
        if (parameter.slot <= PannerSlot::centerPercent) lanes[parameter.slot] = &(panner.*parameter.left);
    }
    return lanes;
}

void PTXSurroundPanWriter::insertLFE(Bytes& image, const PTXSessionSpec& spec) {
    ImageEdits edits;
    for (const TrackStrip& owner : audioStrips(image, spec)) {
        planLFELane(edits, ownFader(owner.strip), owner.track.surroundPan);
        for (const auto& [send, entry] : trackSends(owner)) planLFELane(edits, entry, send.surround);
    }
    edits.applyTo(image);
}

void PTXSurroundPanWriter::writeSurroundPanAutomation(Bytes& image, const PTXSessionSpec& spec) {
    std::unordered_map<std::string_view, std::string_view> busFormats;
    // The first bus of a name counts. An output that is no bus of the spec leaves the format
    // empty, as does a track without an output: its front and rear pans are written then, but its
    // LFE level is not.
    for (const PTXBusSpec& bus : spec.buses) busFormats.emplace(bus.name, bus.format);

    ImageEdits edits;
    for (const TrackStrip& owner : audioStrips(image, spec)) {
        if (!owner.track.surroundPan) continue;
        planTrackPanner(edits, owner,
                        owner.track.commonExtras->output ? valueOr(busFormats, *owner.track.commonExtras->output) : "");
    }
    edits.applyTo(image);
}

}  // namespace quorvel::ptx::write
