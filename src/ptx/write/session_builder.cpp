/*
 * Builds a whole session image from a spec. `PTXSessionBuilder::build` makes one `SessionBuild`,
 * whose `run` fits the spec, plans the tracks, starts from the empty session and lets one phase
 * after the other change `image_`. Phases hand results on through the members, such as the audio
 * pool from which the playlists are planned, so their order cannot be changed freely. Clip data is
 * freed once it has been used, to make room for the growing image. Scrambling is a separate step,
 * `xorScramble`, which `build` does not call.
 */
#include "ptx/write/session_builder.hpp"

#include <chrono>

#include "platform/files.hpp"
#include "ptx/write/clips/clip_pipeline.hpp"
#include "ptx/write/image/registry.hpp"
#include "ptx/write/io/buses.hpp"
#include "ptx/write/io/control_room.hpp"
#include "ptx/write/io/hardware_buses.hpp"
#include "ptx/write/midi/midi_writer.hpp"
#include "ptx/write/mix/automation.hpp"
#include "ptx/write/mix/routing.hpp"
#include "ptx/write/mix/surround_pan.hpp"
#include "ptx/write/mix/track_data.hpp"
#include "ptx/write/session/self_path.hpp"
#include "ptx/write/session/settings.hpp"
#include "ptx/write/session/size_repair.hpp"
#include "ptx/write/session/working_copy.hpp"
#include "ptx/write/templates/empty_session.hpp"
#include "ptx/write/timeline/markers.hpp"
#include "ptx/write/timeline/tempo_maps.hpp"
#include "ptx/write/timeline/timebases.hpp"
#include "ptx/write/tracks/playlists.hpp"
#include "ptx/write/tracks/track_expander.hpp"
#include "ptx/write/tracks/track_lists.hpp"
#include "ptx/write/video/video_playlists.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// Logs how long each phase of a build took.
class PhaseClock {
public:
    // Leaves the time since the last phase out of the next one, while the running total still
    // counts it.
    void restartPhase() { phaseStart_ = Clock::now(); }

    // Starts the next phase as well, so phases that follow each other directly need no other call.
    void endPhase(std::string_view label) {
        logLine("  ⏱  {:<32} {:7.2f}s  (cum {:.1f}s)", label, secondsSince(phaseStart_), secondsSince(buildStart_));
        restartPhase();
    }

private:
    using Clock = std::chrono::steady_clock;

    static double secondsSince(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // Has to be declared before `phaseStart_`, which is initialized from it.
    Clock::time_point buildStart_ = Clock::now();
    Clock::time_point phaseStart_ = buildStart_;
};

/// Frees the clips of every track but the video tracks, whose clips are written later.
void releaseAudioClips(PTXSessionSpec& spec) {
    for (PTXTrackSpec& track : spec.tracks) {
        if (track.type == ZelTrackKind::video) continue;
        release(track.clips);
        for (PTXPlaylistSpec& playlist : track.playlists) release(playlist.clips);
    }
}

/// One run of the builder. Each phase leaves the image whole: sizes, registry and header agree.
class SessionBuild {
public:
    SessionBuild(PTXSessionSpec spec, std::string sessionDirectory)
        : spec_(std::move(spec)), sessionDirectory_(std::move(sessionDirectory)) {}

    // Can run only once per object, since it moves the image out and frees parts of the spec on
    // the way.
    Bytes run(const std::optional<std::string>& outputPath) && {
        // Comes before all planning, because the phases rely on what it ensures:
        // `patchSessionFormat`, for one, expects a bit depth that a session can have.
        prepareWorkingCopy(spec_);
        tracks_ = planTracks(spec_.tracks);
        image_ = emptySession();
        if (outputPath) writeSelfPathBlock(image_, *outputPath);

        writeTracks();
        writeMedia();
        writePaths();
        writeMixer();
        writeClips();
        writeAutomation();
        writeTimeline();
        // Every offset in the registry is a u32 already, and the registry ends with its last entry, as in the
        // sessions that Pro Tools saves, so that no offset needs widening.

        repairOversizedBlocks(image_);
        // Waits until the tracks have their strips and `repairOversizedBlocks` has corrected the
        // sizes of the list in which they are looked up.
        if (outputPath) rewriteSelfPath(image_, *outputPath);
        // A plain `return` of a member would copy the whole image.
        return std::move(image_);
    }

private:
    void writeTracks() {
        clock_.restartPhase();
        // Without tracks only the expansion is skipped, and the settings below are written all the
        // same.
        if (!tracks_.empty()) {
            logLine("  addTracks: {} tracks, template={} bytes", tracks_.size(), image_.size());
            PTXTrackExpander::addTracks(image_, tracks_);
        }
        clock_.endPhase("addTracks");
        setTrackSettingsFlag(image_);
        patchSessionFormat(image_, spec_);
        patchSessionSettings(image_, spec_);
        clock_.endPhase("session settings");
    }

    void writeMedia() {
        // The pool is needed until the clips are planned, and the video clips until
        // `writeTimeline`.
        audioPool_ = writeAudioPool(image_, spec_);
        videoClips_ = writeVideoPool(image_, spec_, sessionDirectory_);
        clock_.endPhase("pool (audio + video)");
        writeAudioPlaylists(image_, tracks_);
        clock_.endPhase("audio playlists");
        playlists_ = planAudioPlaylists(spec_, audioPool_);
        clock_.endPhase("clip ops collect");
    }

    void writePaths() {
        // A phase ends even where its option is off, so the log lists the same phases for every
        // spec.
        if (spec_.removeCRSubPaths) removeCRSubPaths(image_);
        clock_.endPhase("removeCRSubPaths");
        upgradeCR(image_, spec_);
        clock_.endPhase("upgradeCR");
        if (!spec_.hardwareBuses.empty()) writeHardwareIO(image_, hardwareIOConfig(spec_.hardwareBuses));
        clock_.endPhase("hardware buses");
        createBuses(image_, spec_);
        clock_.endPhase("createBuses");
        if (spec_.removeControlRoom) removeControlRoom(image_);
        clock_.endPhase("remove control room");
    }

    void writeMixer() {
        writeAllTrackData(image_, spec_);
        clock_.endPhase("writeAllTrackData");
        PTXRoutingWriter::writeOutputRouting(image_, spec_);
        clock_.endPhase("output routing");
        PTXRoutingWriter::writeInputRouting(image_, spec_);
        clock_.endPhase("input routing");
        PTXSendWriter::writeSendAssignments(image_, spec_);
        clock_.endPhase("send assignment (slot→bus)");
        PTXRoutingWriter::writeHiddenFlags(image_, spec_);
        // Its time counts under "hidden flags", as no phase ends in between.
        PTXRoutingWriter::writeStaticPan(image_, spec_);
        clock_.endPhase("hidden flags");
        PTXSurroundPanWriter::insertLFE(image_, spec_);
        clock_.endPhase("LFE insertion");
        PTXSurroundPanWriter::writeSurroundPanAutomation(image_, spec_);
        clock_.endPhase("surround pan automation");
    }

    void writeClips() {
        // The bulk of a large session: what the clips are planned from goes before the image grows by them.
        ImageEdits clips = planUnifiedClips(image_, spec_, std::move(playlists_));
        // From here on `clips` has to stand on its own: the pool and the clips from which it was
        // planned are gone before it is applied.
        audioPool_ = AudioPool();
        releaseAudioClips(spec_);
        clips.applyTo(image_);
        applyTickTimebase(image_, tracks_);
        if (spec_.mainTimeScale) writeMainTimeScale(image_, *spec_.mainTimeScale);
        clock_.endPhase("unified clip pipeline");
    }

    // Each of these writes its blocks in one pass over an image that the clips have made large.
    void writeAutomation() {
        // All four plans are made against the same image, so nothing may change `image_` before
        // `applyTo`. One shared pass also spares moving the large image once for each kind of
        // automation.
        ImageEdits edits;
        PTXAutomationWriter::planVolumeAutomation(edits, image_, spec_);
        PTXAutomationWriter::planPanAutomation(edits, image_, spec_);
        PTXAutomationWriter::planMuteAutomation(edits, image_, spec_);
        PTXAutomationWriter::planSendAutomation(edits, image_, spec_);
        edits.applyTo(image_);
        // Works on the image and not on `edits`, so it has to follow `applyTo`.
        PTXAutomationWriter::alignControlsWithLanes(image_, spec_);
        clock_.endPhase("automation");
    }

    void writeTimeline() {
        ImageEdits edits;
        planTempoMap(edits, image_, spec_.tempoMap, spec_.sampleRate, spec_.tickOriginSample);
        planMeterMap(edits, image_, spec_.meterMap);
        planMarkers(edits, image_, spec_.markers);
        edits.applyTo(image_);
        clock_.endPhase("tempo / meter / markers");
        // Reads the clips of the video tracks, which `releaseAudioClips` has spared.
        writeVideoTracks(image_, spec_, videoClips_);
        clock_.endPhase("video clips + playlists");
        // Takes the same tempo map, sample rate and origin as `planTempoMap` above, so that the
        // MIDI positions agree with the tempo map in the image.
        const TempoTimeline timeline(spec_.tempoMap, spec_.sampleRate, spec_.tickOriginSample);
        // The origin of the ticks may lie at another sample than 0, so the tick of sample 0 is
        // computed and not taken to be 0.
        PTXMIDIWriter::writeMIDIClips(image_, tracks_, timeline.samplesToTicks(0));
        PTXMIDIWriter::wireMIDITracks(image_, tracks_, timeline);
        PTXMIDIWriter::setFirstMIDITrackIndex(image_, tracks_);
        clock_.endPhase("MIDI clips");
    }

    PhaseClock clock_;
    PTXSessionSpec spec_;
    std::string sessionDirectory_;
    std::vector<PlannedTrack> tracks_;
    AudioPool audioPool_;
    VideoClips videoClips_;
    std::vector<PlannedPlaylist> playlists_;
    Bytes image_;
};

std::string defaultSessionDirectory() { return parentPath(absolutePath(".")); }

}  // namespace

Bytes xorScramble(Bytes image, uint8_t seed) {
    // `toggleScrambling` is given nothing but the image, so the seed has to be in the header
    // before the call.
    writeField(image, fileHeader::seed, seed);
    toggleScrambling(image);
    return image;
}

BuiltSession embeddedEmptySession() { return {emptySession(), sessionSeed}; }

BuiltSession cleanEmptySession() {
    BuiltSession session = embeddedEmptySession();
    removeCRSubPaths(session.image);
    return session;
}

BuiltSession PTXSessionBuilder::build(PTXSessionSpec spec, const std::optional<std::string>& sessionDirectory,
                                      const std::optional<std::string>& outputPath) {
    // The build changes and empties its own spec, so a caller that passes a copy keeps the
    // original as it was. Without a session directory, one is derived from the current folder.
    SessionBuild session(std::move(spec), sessionDirectory ? *sessionDirectory : defaultSessionDirectory());
    return {std::move(session).run(outputPath), sessionSeed};
}

}  // namespace quorvel::ptx::write
