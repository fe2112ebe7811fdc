#include "rpp/write/tracks.hpp"

#include <algorithm>

#include "rpp/read/note_keys.hpp"
#include "rpp/write/channel_codes.hpp"
#include "rpp/write/envelopes.hpp"
#include "rpp/write/fx_chains.hpp"
#include "rpp/write/project_header.hpp"
#include "support/log.hpp"

namespace quorvel::rpp::write {

using namespace read;

namespace {

constexpr RGB routingFolderColor{0x50, 0x78, 0x8C};

enum PanMode { balancePan = 3, dualPan = 6 };

/// Where what a track plays goes unheard, if it does: the bus of the session that it plays into, and the bus where
/// every way from there ends, which no track takes as input and no output of the device plays. What the session does
/// not say, such as where a track without an output or one on a bus that it does not list plays, counts as heard, and
/// so does a loop of buses.
class UnheardOutputs {
public:
    struct Unheard {
        std::string_view output;
        std::string_view end;
    };

    UnheardOutputs(const Routing& routing, const HardwareOutputs& hardware) : routing_(routing), hardware_(hardware) {}

    std::optional<Unheard> of(const ZelTrack& track) {
        if (const auto found = found_.find(&track); found != found_.end()) return found->second;
        found_.emplace(&track, std::nullopt);  // Heard while it is being looked at, which ends a loop.
        const std::optional<Unheard> unheard = lookAt(track);
        found_[&track] = unheard;
        return unheard;
    }

private:
    std::optional<Unheard> lookAt(const ZelTrack& track) {
        const auto bus = routing_.outputBus(track);
        if (!bus || !routing_.findBus(*bus) || routing_.isPhysicalOutput(*bus)) return std::nullopt;
        if (hardware_.outputs.contains(&track) || hardware_.sends.contains(&track)) return std::nullopt;
        const auto feedsHost = [&](const auto& host) { return std::ranges::count(host.second, &track) > 0; };
        if (std::ranges::any_of(hardware_.hostFeeds, feedsHost)) return std::nullopt;
        std::optional<Unheard> unheard = Unheard{*bus, *bus};
        for (const std::string_view name : {*bus, std::string_view(*track.commonExtras->output)}) {
            for (const ZelTrack* receiver : routing_.receivers(name)) {
                const auto further = of(*receiver);
                if (!further) return std::nullopt;
                if (unheard->end == *bus) unheard->end = further->end;
            }
        }
        return unheard;
    }

    const Routing& routing_;
    const HardwareOutputs& hardware_;
    std::unordered_map<const ZelTrack*, std::optional<Unheard>> found_;
};

/// Whether the receives or the folder of an audio track stand for the bus that it records from.
bool recordsBus(const ZelTrack& track, bool hasReceives, bool opensFolder) {
    return hasType(track, ptTrackType::audio) && (hasReceives || opensFolder);
}

/// Pro Tools plays an audio track's clips, not the bus that it records from, unless its input is monitored;
/// REAPER plays what the receives or the folder that stand for that bus bring in as well.
std::string recordedBusText(const ZelTrack& track, bool hasReceives) {
    const std::string_view bus = track.commonExtras->input ? std::string_view(*track.commonExtras->input) : "its input";
    if (hasReceives) {
        return fmt::format(
            "'{}' records '{}': Pro Tools plays only its clips while its input is not monitored, REAPER plays "
            "its receives from that bus as well. Mute them in REAPER to hear what Pro Tools plays",
            track.name, bus);
    }
    return fmt::format(
        "'{}' records '{}': Pro Tools plays only its clips while its input is not monitored, REAPER plays "
        "the tracks in its folder, which feed that bus, through it as well. Turn off their main sends in "
        "REAPER to hear what Pro Tools plays",
        track.name, bus);
}

/// A track whose bus plays nowhere is silent in Pro Tools; one that plays straight into such a bus gets no main send,
/// the tracks that take its bus are silent of their own, and it with them.
std::string unheardOutputText(const ZelTrack& track, const UnheardOutputs::Unheard& unheard) {
    if (unheard.output == unheard.end) {
        return fmt::format(
            "'{}' plays into '{}', which no track takes as input and no output plays: it is silent in "
            "Pro Tools, so its main send is off",
            track.name, unheard.output);
    }
    return fmt::format(
        "'{}' plays into '{}', which reaches nothing that plays: every way from it ends on '{}', which "
        "no track takes as input and no output plays. It is silent in Pro Tools, and in REAPER",
        track.name, unheard.output, unheard.end);
}

/// Whether the writer writes the track as an audio track, with its outputs: an instrument is one.
bool isWrittenAsAudio(const ZelTrack& track) {
    return hasType(track, ptTrackType::instrument) || (!playsMIDI(track) && !hasType(track, ptTrackType::video));
}

class TrackWriter {
public:
    TrackWriter(RPPElement chunk, const PlacedTrack& placed, const ZelTrack* folder, const GUIDText& guid,
                const ProjectPlan& plan)
        : chunk_(chunk),
          placed_(placed),
          folder_(folder),
          guid_(guid),
          plan_(plan),
          track_(*placed.entry->track),
          conversion_(plan.conversion),
          toggles_(conversion_.toggles),
          routing_(plan.routing),
          format_(routing_.trackFormat(track_)),
          spotRange_(spotClipSpan(conversion_, *placed.entry)) {}

    void write() const {
        chunk_.add("NAME", track_.name);
        std::optional<int64_t> parentChannels;
        const bool isInstrument = hasType(track_, ptTrackType::instrument);
        if (playsMIDI(track_) && !isInstrument) {
            writeMIDITrack();
        } else if (hasType(track_, ptTrackType::video)) {
            writeVideoTrack();
        } else {
            // An instrument is mixed and routed as an audio track; its MIDI items are written as a MIDI track's.
            parentChannels = audioParentChannels();
            writeAudioTrack(parentChannels);
            if (isInstrument) warnOfMissingInstrument();
        }
        if (placed_.depthChange != 0) chunk_.add("ISBUS", placed_.depthChange > 0 ? 1 : 2, placed_.depthChange);
        const auto* receives = findValue(plan_.receives, &track_);
        if (receives) {
            for (const Receive& receive : *receives) writeReceive(chunk_, receive, conversion_);
        }
        writeNotes(receives != nullptr);
        warnOfRecordedBus(receives != nullptr);
        warnOfPluginsLeftBehind(fmt::format("'{}'", track_.name), track_.extras->inserts);
        if (!parentChannels && pannerChannels() > 2) chunk_.add("MAINSEND_NCH", *pannerChannels());
        if (conversion_.session.hasRoutingData) writeEffects();
    }

private:
    /// Whether surround panners take the place of the track's pan. An aux track needs none unless it widens.
    bool usesSurroundPanner() const {
        if (track_.extras->surroundPan.empty() || !toggles_.mainPanAutomation || !conversion_.session.hasRoutingData)
            return false;
        return !hasType(track_, ptTrackType::aux) ||
               reaperChannelCount(format_) < reaperChannelCount(routing_.outputFormat(track_).value_or("stereo"));
    }

    /// The channels that those panners fill, if the track has an output.
    std::optional<int64_t> pannerChannels() const {
        if (!usesSurroundPanner() || !routing_.outputBus(track_)) return std::nullopt;
        return trackChannelCount(routing_.outputFormat(track_).value_or("stereo"));
    }

    void writeVolumeAndPan(double gain, double pan = 0, int panLaw = -1, double left = -1, double right = 1) const {
        if (usesSurroundPanner()) {
            chunk_.add("VOLPAN", gain, 0, 1, -1, 1);
        } else {
            chunk_.add("VOLPAN", gain, pan, panLaw, left, right);
        }
    }

    void writeChannelsAndID(int64_t channels) const {
        chunk_.add("NCHAN", std::max(channels, pannerChannels().value_or(0)));
        chunk_.add("TRACKID", guid_);
    }

    void writeVisibility() const {
        if (track_.hidden) chunk_.add("SHOWINMIX", 0, 0.6667, 0.5, 0, 0.5, 0, 0, 0);
    }

    bool opensFolder() const { return plan_.layout.isDirect && placed_.depthChange > 0; }

    bool recordsABus(bool hasReceives) const { return recordsBus(track_, hasReceives, opensFolder()); }

    /// What REAPER cannot hold of the track, in the one chunk of notes that a track has.
    void writeNotes(bool hasReceives) const {
        std::vector<std::pair<std::string_view, int64_t>> notes;
        // An instrument may hold no instrument that says what it is on the way back.
        if (hasType(track_, ptTrackType::instrument)) notes.emplace_back(instrumentNoteKey, 1);
        // Without the note the track would come back an aux or a routing folder, with its clips on another track.
        if (recordsABus(hasReceives)) notes.emplace_back(busInputKey, 1);
        // An aux that nothing feeds would come back an audio track.
        if (hasType(track_, ptTrackType::aux) && !hasReceives && !opensFolder()) notes.emplace_back(auxNoteKey, 1);
        // REAPER has no inactive tracks, so the track is muted; the note keeps whether it was muted of its own.
        if (!track_.active) notes.emplace_back(inactiveNoteKey, isMutedOfItsOwn());
        if (notes.empty()) return;
        RPPElement extension = chunk_.addChild("EXT");
        for (const auto& [key, value] : notes) extension.add(key, value);
    }

    void warnOfRecordedBus(bool hasReceives) const {
        if (recordsABus(hasReceives)) logWarningText(recordedBusText(track_, hasReceives));
    }

    bool isMutedOfItsOwn() const { return toggles_.mainMuteAutomation && isAlwaysMuted(track_.extras->mute); }

    bool isMuted() const { return !track_.active || isMutedOfItsOwn(); }

    void writeMute(std::optional<SampleRange> range) const {
        if (!toggles_.mainMuteAutomation || !isAutomated(track_.extras->mute)) return;
        // An envelope that plays would unmute an inactive track where its lane does; a bypassed one keeps the lane.
        writeMuteEnvelope(chunk_.addChild("MUTEENV"), track_.extras->mute, range, conversion_, !track_.active);
    }

    void writeMIDITrack() const {
        writeVolumeAndPan(1);
        chunk_.add("MUTESOLO", isMuted(), 0, 0);
        writeVisibility();
        writeChannelsAndID(2);
        // A MIDI track plays into no folder of the session, so inside one it sends nothing to it.
        const bool sendsToFolder =
            placed_.depth == 0 || track_.commonExtras->output || !conversion_.session.hasRoutingData;
        chunk_.add("MAINSEND", int{sendsToFolder}, 0);
        chunk_.add("AUTOMODE", 1);
        chunk_.add("BEAT", 1);
        writeColor();
        writeLanesAndItems(chunk_, *placed_.entry, conversion_, plan_.media);
        writeMute(std::nullopt);
    }

    void writeVideoTrack() const {
        writeVolumeAndPan(0);
        chunk_.add("MUTESOLO", 0, 0, 0);
        writeChannelsAndID(2);
        chunk_.add("MAINSEND", 0, 0);
        writeColor();
        writeLanesAndItems(chunk_, *placed_.entry, conversion_, plan_.media);
    }

    void writeColor() const {
        if (toggles_.trackColors && (track_.extras->color || track_.isRoutingFolder)) {
            chunk_.add("PEAKCOL", colorValue(track_.extras->color.value_or(routingFolderColor)));
        }
    }

    void writeAudioTrack(std::optional<int64_t> parentChannels) const {
        chunk_.add("BEAT", track_.isTickBasedRaw.value_or(false) ? 2 : 0);
        writeFader();
        chunk_.add("MUTESOLO", isMuted(), toggles_.soloState && track_.solo ? 2 : 0,
                   toggles_.soloSafe && track_.soloSafe);
        writeVisibility();
        writeChannelsAndID(std::max(trackChannelCount(format_), parentChannels.value_or(0)));
        chunk_.add("AUTOMODE", 1);
        writeLanesAndItems(chunk_, *placed_.entry, conversion_, plan_.media);
        if (toggles_.mainVolumeAutomation && isAutomated(track_.extras->volume)) {
            writeVolumeEnvelope(
                chunk_.addChild("VOLENV2"),
                pointsWithinRanges(envelopePoints(track_.extras->volume, &VolumePoint::dB), rangesOf(spotRange_)),
                conversion_.normalizationOffset, conversion_);
        }
        if (toggles_.mainPanAutomation && !usesSurroundPanner()) writePanEnvelopes();
        writeMute(spotRange_);
        writeColor();
        if (toggles_.mainRoutingAssignments) writeOutputs();
        if (parentChannels) chunk_.add("MAINSEND_NCH", pannerChannels().value_or(*parentChannels));
    }

    /// The pan that the lane holds throughout; without a lane, where the channel rests: a stereo track's sides at
    /// their own. A lane that moves plays from its envelope.
    double staticPan(const Lane<PanPoint>& lane, double rest = 0) const {
        if (!toggles_.mainPanAutomation || !lane || lane->empty()) return rest;
        return onlyPoint(lane) ? static_cast<double>(lane->front().pan) / 100 : 0;
    }

    void writeFader() const {
        const bool isStereo = format_ == "stereo";
        const bool isMono = format_ == "mono";
        const bool keepsPanMode =
            !usesSurroundPanner() || std::ranges::any_of(track_.extras->surroundPan, &ZelSurroundPan::isStereo);
        if ((isStereo || isMono) && keepsPanMode) {
            chunk_.add("PANMODE", int{isStereo ? dualPan : balancePan});
            chunk_.add("PANLAWFLAGS", 3);
        }
        const VolumePoint* level = toggles_.mainVolumeAutomation ? onlyPoint(track_.extras->volume) : nullptr;
        const double gain = level ? linearGain(level->dB) : 1;
        if (isStereo) {
            writeVolumeAndPan(gain, 0, -1, staticPan(track_.extras->pan, -1), staticPan(track_.extras->panR, 1));
        } else if (isMono) {
            writeVolumeAndPan(gain, staticPan(track_.extras->pan), routing_.outputFormat(track_) == "mono" ? 1 : -1);
        } else {
            writeVolumeAndPan(gain);
        }
    }

    void writePanEnvelopes() const {
        if (format_ == "mono" && isAutomated(track_.extras->pan)) {
            writePanEnvelope(
                chunk_.addChild("PANENV2"),
                pointsWithinRanges(envelopePoints(track_.extras->pan, &PanPoint::pan), rangesOf(spotRange_)),
                PointStyle::linear, conversion_);
        } else if (format_ == "stereo" && (isAutomated(track_.extras->pan) || isAutomated(track_.extras->panR))) {
            writeDualPanEnvelope(chunk_.addChild("DUALPANENVL2"), track_.extras->pan);
            writeDualPanEnvelope(chunk_.addChild("DUALPANENV2"), track_.extras->panR);
        }
    }

    void writeDualPanEnvelope(RPPElement envelope, const Lane<PanPoint>& lane) const {
        writePanEnvelope(envelope, envelopePoints(lane, &PanPoint::pan), PointStyle::linear, conversion_);
        if (!lane || lane->empty()) envelope.add("PT", 0, 0, 0);
    }

    /// Whether the track is heard through the receives of others rather than through its folder or the master.
    bool feedsReceives() const {
        if (plan_.layout.isDirect) return plan_.layout.multiReceiverSources.contains(&track_);
        const auto bus = routing_.outputBus(track_);
        return bus && !routing_.isPhysicalOutput(*bus);
    }

    /// Whether the track plays on nothing of its own. A session read with its routing gives every audio track that
    /// plays through its folder or the master an output; one without plays only through its sends. So does an aux or
    /// a routing folder inside a folder of the session; one at the top may stand for the master, whose output is left
    /// for the user to bind.
    bool hasNoOutput() const {
        if (!conversion_.session.hasRoutingData || track_.commonExtras->output) return false;
        if (hasType(track_, ptTrackType::audio) || hasType(track_, ptTrackType::instrument)) return true;
        const auto holdsTrack = [&](const ZelTrack& other) {
            return std::ranges::find(other.commonExtras->children, track_.name) != other.commonExtras->children.end();
        };
        return hasType(track_, ptTrackType::aux) && std::ranges::any_of(conversion_.session.tracks, holdsTrack);
    }

    /// A plug-in of a Pro Tools session has no form in a REAPER project, so an instrument track arrives silent.
    void warnOfMissingInstrument() const {
        if (const auto text = silentInstrumentText(track_)) logWarning("{}", *text);
    }

    void writeOutputs() const {
        if (const auto unheard = UnheardOutputs(routing_, plan_.hardware).of(track_)) {
            logWarningText(unheardOutputText(track_, *unheard));
            // REAPER would play it to the master through its main send.
            if (unheard->output == unheard->end) {
                chunk_.add("MAINSEND", 0, 0);
                return;
            }
        }
        if (feedsReceives() || hasNoOutput()) chunk_.add("MAINSEND", 0, 0);
        if (const HardwareChannels* channels = findValue(plan_.hardware.outputs, &track_)) {
            chunk_.add("MAINSEND", 0, 0);
            writeHardwareOutput(chunk_, {*channels});
        } else if (const HardwareSend* send = findValue(plan_.hardware.sends, &track_)) {
            writeHardwareOutput(chunk_, *send);
        } else if (plan_.layout.isDirect && !feedsReceives()) {
            if (const int64_t offset = routing_.outputChannelOffset(track_)) chunk_.add("MAINSEND", 1, offset);
        }
    }

    std::string_view destinationFormat() const {
        if (hasType(track_, ptTrackType::aux)) return format_;
        if (const ZelBus* subPath = routing_.outputSubPath(track_)) return subPath->format;
        if (const ZelTrack* folder = folder_) return routing_.formatByName(folder->name).value_or(ownFormat(*folder));
        return routing_.outputFormat(track_).value_or(format_);
    }

    std::optional<int64_t> audioParentChannels() const {
        return toggles_.mainRoutingAssignments ? parentChannelCount(destinationFormat()) : std::nullopt;
    }

    void writeEffects() const {
        if (usesSurroundPanner()) {
            const PannerSetting setting{format_ == "mono", routing_.outputFormat(track_).value_or("5.1"), spotRange_};
            for (const ZelSurroundPan& panner : track_.extras->surroundPan) {
                writeSurroundPanner(chunk_, panner, setting, conversion_);
            }
        }
        writePluginChain(chunk_, track_.extras->inserts, conversion_);
    }

    RPPElement chunk_;
    const PlacedTrack& placed_;
    const ZelTrack* folder_;  ///< With direct routing, the folder that it feeds.
    const GUIDText& guid_;
    const ProjectPlan& plan_;
    const ZelTrack& track_;
    const Conversion& conversion_;
    const TrackDataOptions& toggles_;
    const Routing& routing_;
    std::string_view format_;
    std::optional<SampleRange> spotRange_;
};

}  // namespace

std::vector<std::string> routingWarnings(const PlacedTrack& placed, const RoutingPlan& plan) {
    const ZelTrack& track = *placed.entry->track;
    std::vector<std::string> texts;
    if (!isWrittenAsAudio(track)) return texts;
    if (plan.conversion.toggles.mainRoutingAssignments) {
        if (const auto unheard = UnheardOutputs(plan.routing, plan.hardware).of(track))
            texts.push_back(unheardOutputText(track, *unheard));
    }
    const bool hasReceives = findValue(plan.receives, &track) != nullptr;
    if (recordsBus(track, hasReceives, plan.layout.isDirect && placed.depthChange > 0))
        texts.push_back(recordedBusText(track, hasReceives));
    return texts;
}

std::string vcaTrackText(const ZelTrack& track) {
    return fmt::format(
        "'{}': a VCA track is not carried into the REAPER project, nor the level and mute that it sets "
        "for the tracks it leads",
        track.name);
}

void writeTrack(RPPElement project, const PlacedTrack& placed, const ZelTrack* folder, const GUIDText& guid,
                const ProjectPlan& plan) {
    TrackWriter(project.addChild("TRACK", guid), placed, folder, guid, plan).write();
}

}  // namespace quorvel::rpp::write
