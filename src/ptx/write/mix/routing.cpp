/*
 * Binds audio strips to the session's paths: outputs, inputs and sends. Each writer reads the
 * paths once, goes through the strips, looks names up with `findPath`, and applies its planned
 * edits at the end, so positions found in the image hold for the whole loop. An output or input
 * whose name has no path stays as it stood. `writeSendAssignments` replaces the whole send list of
 * a strip, so it has to come before the lanes of those sends are written.
 */
#include "ptx/write/mix/routing.hpp"

#include "platform/environment.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/codes.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/io/path_lookup.hpp"
#include "ptx/write/strips/fader_blocks.hpp"
#include "ptx/write/strips/fader_lookup.hpp"
#include "ptx/write/strips/strip_lookup.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// The path that a track names as its `role`; null when it names none or one that does not exist.
const BusInfo* findPath(const BusInfos& paths, std::string_view name, const PTXTrackSpec& track,
                        std::string_view role) {
    const BusInfo* path = findValue(paths, name);
    // An empty name counts as no choice and gets no warning.
    if (!path && !name.empty()) logWarning("track '{}': {} '{}' is not a path of the session", track.name, role, name);
    return path;
}

Assignment assignmentTo(const BusInfo& path, std::string_view name, const PTXTrackSpec& track) {
    return {.name = name,
            .ordinal = path.ordinal,
            .identifier = path.pathID,
            .parentIdentifier = path.secondaryID,
            .formatCode = path.formatCode,
            .layoutCode = path.layoutCode,
            .subLayoutCode = path.subLayoutCode,
            .trackIsActive = track.active};
}

// Relies on wider formats having higher codes than stereo, as `sendFaderSpec` does for 5.1.
bool isWiderThanStereo(uint8_t code) { return code > formatCode("stereo"); }

/// A mono or stereo track into a path wider than stereo pans over all slots of its panners.
void planWidePanners(ImageEdits& edits, const FaderParts& fader, std::string_view trackFormat) {
    if (trackFormat != "mono" && trackFormat != "stereo") return;
    const FaderSpec wide = pannedFader(trackFormat, true);
    edits.replace(fader.leftPanner, pannerBlock(wide.left));
    edits.replace(fader.rightPanner, pannerBlock(wide.right));
}

void planOutputs(Bytes& image, ImageEdits& edits, const BusInfos& paths, const TrackStrip& owner, bool skipsSubPaths) {
    const auto& [track, strip] = owner;
    const BusInfo* path = findPath(paths, *track.commonExtras->output, track, "output");
    const FaderParts fader = faderParts(ownFader(strip));
    // A track whose output is not a path of the session stays on the control room.
    if (!path || fader.assignments.empty()) return;

    const Block& old = fader.assignments.front();
    // The main output is built with the bytes of the old assignment at hand; the extra one below
    // has no predecessor.
    std::vector<Bytes> outputs{assignmentBlock(assignmentTo(*path, *track.commonExtras->output, track), old.span())};
    if (!track.commonExtras->extraOutputs.empty()) {
        const std::string& name = track.commonExtras->extraOutputs.front();
        if (const BusInfo* extra = findPath(paths, name, track, "output")) {
            outputs.push_back(assignmentBlock(assignmentTo(*extra, name, track)));
        }
    }
    if (const auto list = outputList(strip)) edits.replace(*list, outputListBlock(outputs));
    if (isWiderThanStereo(path->formatCode)) planWidePanners(edits, fader, track.format);
    // The output list, and the panners for a wide path, are planned by now. What this return holds
    // back is the fader's assignment and its count.
    if (skipsSubPaths && path->secondaryID) return;
    // The count is patched at once, while the blocks it counts are only planned. The patch
    // overwrites a value of fixed size, so the planned positions still match the image.
    patch(image, fader.entry, fader.assignmentCount(), static_cast<uint16_t>(outputs.size()));
    edits.replace(old, concat(outputs));
}

/// A send to a mono bus has nothing to pan: its pans rest in the centre. One to a bus wider than 5.1 starts with all
/// slots for one channel only.
FaderSpec sendFaderSpec(std::string_view trackFormat, uint8_t busCode) {
    const auto code51 = formatCode("5.1");
    // Tracks wider than stereo send through a stereo fader too: a 5.1 track into a stereo bus gets
    // `pannedFader("stereo", false)`.
    FaderSpec fader = pannedFader(trackFormat == "mono" ? "mono" : "stereo", isWiderThanStereo(busCode));
    if (busCode == formatCode("mono")) fader.left.restingPan = fader.right.restingPan = 0;
    if (busCode > code51 && fader.right.lanes > 0) fader.right.lanes = shortPanner.lanes;
    // A bus of exactly 5.1 gives the fader its LFE level from the start. For other buses
    // `insertLFE` adds the lane when the send has LFE automation.
    fader.hasLFE = busCode == code51;
    return fader;
}

Bytes makeSendBlock(const PTXTrackSpec& track, const PTXSendSpec& send, const BusInfo& bus) {
    Assignment assignment = assignmentTo(bus, send.bus, track);
    // A send has an active state of its own, beside that of its track, which `assignmentTo` has
    // filled in.
    assignment.active = send.active;
    FaderSpec fader = sendFaderSpec(track.format, bus.formatCode);
    fader.assignments = {assignmentBlock(assignment)};
    fader.preFader = send.preFader;
    fader.muted = send.muted;
    return faderBlock(fader);
}

}  // namespace

void PTXRoutingWriter::writeOutputRouting(Bytes& image, const PTXSessionSpec& spec) {
    const bool skipsSubPaths = environmentVariable("PTX_ROUTING_SKIP_PANNER_FOR_SUBPATH") == "1";
    const BusInfos paths = busInfos(image);
    ImageEdits edits;
    for (const TrackStrip& owner : audioStrips(image, spec)) {
        if (owner.track.commonExtras->output) planOutputs(image, edits, paths, owner, skipsSubPaths);
    }
    edits.applyTo(image);
}

void PTXRoutingWriter::writeInputRouting(Bytes& image, const PTXSessionSpec& spec) {
    const BusInfos paths = busInfos(image);
    ImageEdits edits;
    for (const auto& [track, strip] : audioStrips(image, spec)) {
        const BusInfo* path =
            track.commonExtras->input ? findPath(paths, *track.commonExtras->input, track, "input") : nullptr;
        if (!path) continue;
        const auto [body, at, length] = inputPlace(strip);
        edits.splice(body, at, length, inputAssignment(*track.commonExtras->input, path->pathID, path->formatCode));
    }
    edits.applyTo(image);
}

void PTXSendWriter::writeSendAssignments(Bytes& image, const PTXSessionSpec& spec) {
    const BusInfos paths = busInfos(image);
    ImageEdits edits;
    for (const auto& [track, strip] : audioStrips(image, spec)) {
        // A track without sends in the spec keeps the list in its strip. If it has sends but none
        // finds its bus, the list is replaced by a bare count of 0.
        if (track.sends.empty()) continue;
        std::vector<Bytes> sends;
        for (const auto& [slot, send] : sendsBySlot(track)) {
            const BusInfo* bus = findPath(paths, send->bus, track, "send destination");
            if (bus) sends.push_back(concat(u16(slot, "send slot"), makeSendBlock(track, *send, *bus)));
        }
        const auto [body, at, length] = sendsPlace(strip);
        // The count covers the sends that were bound. With slots 0 and 3 in use and the bus of
        // slot 3 unknown, it is 1, followed by slot 0 and its fader.
        edits.splice(body, at, length, concat(u16(std::ssize(sends)), sends));
    }
    edits.applyTo(image);
}

}  // namespace quorvel::ptx::write
