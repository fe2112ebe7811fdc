#include "rpp/write/composer.hpp"

#include <condition_variable>
#include <mutex>

#include "rpp/write/clip_groups.hpp"
#include "rpp/write/derived_audio.hpp"
#include "rpp/write/fx_chains.hpp"
#include "rpp/write/project_header.hpp"
#include "rpp/write/tracks.hpp"
#include "support/collections.hpp"
#include "support/error.hpp"
#include "support/left_to_exit.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::write {
namespace {

struct TrackNotes {
    std::string guid;
    std::string_view text;
};

/// REAPER itself has no notes on tracks; these are the ones of its best-known extension.
void writeTrackNotes(RPPElement project, const std::vector<TrackNotes>& notes) {
    if (notes.empty()) return;
    const RPPElement extensions = project.addChild("EXTENSIONS");
    for (const auto& [guid, text] : notes) {
        const RPPElement chunk = extensions.addChild("S&M_TRACKNOTES", guid);
        for (const std::string_view line : split(text, '\n')) chunk.addRawLine(std::string("|").append(line));
    }
}

/// Enough for a piece to be written at the speed of the disk.
constexpr size_t textPieceSize = size_t{256} << 10;

/// Enough for nearly any run of tracks. One that writes more is written in turn, straight into the project's text, so
/// that a track of a million items is handed on as it is written, as the rest of the text is.
constexpr size_t runPartLimit = 4 * textPieceSize;

/// A run of tracks ends with the track that brings its clips to this many, or after as many tracks without clips:
/// some tens of kilobytes of text, so that a run costs far more to write than to hand on.
constexpr size_t runClips = 256;

/// The runs that each thread may write ahead of the first that is not yet taken into the project.
constexpr size_t runsAheadPerThread = 4;

/// A run of tracks written apart, waiting to be taken into the project: its text, the GUID of each of its tracks and
/// what it logged, or no text for a run that is to be written in turn.
struct RunPart {
    std::optional<RPPPart> text;
    std::vector<size_t> trackGUIDs;
    HeldLog log;
};

/// Writes the tracks of a project side by side, in runs of tracks that each go into a part of their own, and takes the
/// parts into the project in the order of the tracks, drawing their GUIDs and logging what they logged then: the
/// project, its GUIDs and its log come as they would from one track written after another. A run that does not fit a
/// part, or that fails, is written in turn, where it fails as it would.
class TracksSideBySide {
public:
    TracksSideBySide(RPPElement project, const ProjectPlan& plan, std::vector<TrackNotes>& notes)
        : project_(project), plan_(plan), tracks_(plan.layout.tracks), notes_(notes) {
        std::optional<FolderWalk> walk;
        if (plan.layout.isDirect) {
            walk.emplace(plan.layout);
            folders_.reserve(tracks_.size());
        }
        size_t clips = 0;
        for (size_t index = 0; index < tracks_.size(); ++index) {
            if (walk) folders_.push_back(walk->next(tracks_[index]));
            if (clips == 0) runStarts_.push_back(index);
            clips += 1 + tracks_[index].entry->clips().size();
            if (clips >= runClips) clips = 0;
        }
        runStarts_.push_back(tracks_.size());
    }

    void write() {
        const size_t threads = std::min(maxThreads, machineThreads());
        window_ = runsAheadPerThread * threads;
        waiting_.resize(window_);
        parallelFor(
            runCount(), [this](size_t run) { writeApart(run); }, threads);
    }

private:
    static constexpr size_t maxThreads = 8;

    size_t runCount() const { return runStarts_.size() - 1; }

    const ZelTrack* folderOf(size_t index) const { return folders_.empty() ? nullptr : folders_[index]; }

    /// The room of a part taken, for the next; no more are made than the parts that are written at once.
    std::string spareRoom() {
        const std::lock_guard lock(mutex_);
        if (spareRooms_.empty()) return {};
        std::string room = std::move(spareRooms_.back());
        spareRooms_.pop_back();
        return room;
    }

    void writeApart(size_t run) {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [&] { return run < nextToTake_ + window_ || failed_; });
        if (failed_) return;
        lock.unlock();
        RunPart part;
        try {
            RPPPart text = project_.newPart(runPartLimit, spareRoom());
            const LogHold hold(part.log);
            for (size_t index = runStarts_[run]; index < runStarts_[run + 1]; ++index) {
                const GUIDText guid = text.newGUID();
                writeTrack(text.chunk(), tracks_[index], folderOf(index), guid, plan_);
                part.trackGUIDs.push_back(guid.draw);
            }
            part.text.emplace(std::move(text));
        } catch (...) {
            part = RunPart{};  // Written in turn.
        }
        lock.lock();
        if (failed_) return;
        waiting_[run % window_] = std::move(part);
        if (isTaking_ || run != nextToTake_) return;  // The thread that takes the parts takes this one in turn.
        isTaking_ = true;
        while (nextToTake_ < runCount() && waiting_[nextToTake_ % window_]) {
            RunPart next = *std::exchange(waiting_[nextToTake_ % window_], std::nullopt);
            lock.unlock();
            try {
                take(nextToTake_, next);
            } catch (...) {
                lock.lock();
                failed_ = true;
                taken_.notify_all();
                throw;
            }
            lock.lock();
            ++nextToTake_;
            taken_.notify_all();
        }
        isTaking_ = false;
    }

    void take(size_t run, RunPart& part) {
        std::vector<std::string> drawn;
        if (part.text) {
            drawn = project_.take(*part.text);
            part.log.tell();
            const std::lock_guard lock(mutex_);
            spareRooms_.push_back(std::move(*part.text).room());
        }
        for (size_t index = runStarts_[run]; index < runStarts_[run + 1]; ++index) {
            GUIDText guid;
            if (part.text) {
                guid.drawn = std::move(drawn[part.trackGUIDs[index - runStarts_[run]]]);
            } else {
                guid.drawn = makeGUID();
                writeTrack(project_, tracks_[index], folderOf(index), guid, plan_);
            }
            const std::string_view comment = tracks_[index].entry->track->commonExtras->notes;
            if (plan_.conversion.toggles.trackNotes && !comment.empty()) {
                notes_.push_back({std::move(guid.drawn), comment});
            }
        }
    }

    RPPElement project_;
    const ProjectPlan& plan_;
    const std::vector<PlacedTrack>& tracks_;
    std::vector<TrackNotes>& notes_;
    std::vector<const ZelTrack*> folders_;  ///< With direct routing, the folder of each track.
    std::vector<size_t> runStarts_;         ///< The first track of each run, and the end of the last.
    size_t window_ = 0;

    std::mutex mutex_;
    std::condition_variable taken_;
    std::vector<std::optional<RunPart>> waiting_;  ///< Written, by their runs' places in the window.
    std::vector<std::string> spareRooms_;
    size_t nextToTake_ = 0;
    bool isTaking_ = false;
    bool failed_ = false;
};

std::string projectText(const ProjectPlan& plan, const RPPTextSink& sink, WrittenCounts& counts) {
    RPPText text = sink ? RPPText(sink, textPieceSize) : RPPText();
    const RPPElement project = RPPElement(text).addChild("REAPER_PROJECT", "0.1", "7.0", "1372525904");
    writeProjectHeader(project, plan.conversion, plan.hardware);
    writeMasterHardwareOutput(project, plan.hardware.masterChannels);
    writeMasterFader(project, plan.hardware.mainMasterFader, plan.conversion);
    writeMasterPluginChain(project, plan.conversion.session.masterInserts, plan.conversion);
    warnOfPluginsLeftBehind("The main output", plan.conversion.session.masterInserts);
    if (const ZelTrack* fader = plan.hardware.mainMasterFader) {
        warnOfPluginsLeftBehind(fmt::format("'{}'", fader->name), fader->extras->inserts);
    }

    std::vector<TrackNotes> notes;
    TracksSideBySide(project, plan, notes).write();
    writeRoutingNotes(project, plan.conversion, plan.routing, plan.layout);
    writeTrackNotes(project, notes);
    return std::move(text).serialize(&counts);
}

/// `fadeSummary` tells how `reconcileFades` matched the fades.
void prepareItems(Conversion& conversion, AudioFiles& audio, const std::vector<std::string>& fadeSummary) {
    makeClipGroups(conversion);
    mergeAllSplitMonoFiles(conversion, audio);
    splitUnjoinedGroups(conversion);
    for (const std::string& line : fadeSummary) logText(line);
}

/// The audio files that a bundle copies, foreseen before the merges: each file that the clips play, that is on disk
/// and not yet in the folder, once.
size_t foreseenCopies(const Conversion& conversion, const AudioFiles& audio) {
    const RppComposer& composer = conversion.composer;
    if (!composer.progress || !composer.options.copyAllAudio || !composer.outputDir ||
        !conversion.toggles.clipsAndMedia) {
        return 0;
    }
    std::set<std::string_view> names;
    for (const TrackEntry& entry : conversion.entries) {
        for (const FadedClip& clip : entry.clips()) {
            const std::string_view name = clip.file();
            if (name.empty() || audio.folder.holdsByName(name) || names.contains(name)) continue;
            try {
                if (audio.locateSourceFile(name).exists) names.insert(name);
            } catch (const std::out_of_range&) {
                continue;  // Not a file of the session's audio.
            }
        }
    }
    return names.size();
}

/// The video files that a bundle copies, foreseen: each that the session's video clips play, once.
size_t foreseenVideoCopies(const Conversion& conversion) {
    const RppComposer& composer = conversion.composer;
    if (!composer.progress || !composer.options.copyVideo || !composer.outputDir) return 0;
    std::set<std::string_view> names;
    for (const ZelVideoClip& clip : conversion.session.videoClips) names.insert(clip.sourceFile);
    return names.size();
}

/// The files that the video items play, each counted once.
size_t playedVideoFileCount(const VideoItemsByTrack& itemsByTrack) {
    std::set<std::string_view> names;
    for (const auto& [track, items] : itemsByTrack) {
        for (const VideoItem& item : items) names.insert(item.clip->sourceFile);
    }
    return names.size();
}

}  // namespace

RppComposer::RppComposer(const ZelFlatSession& session, ConversionOptions conversionOptions)
    : bundle(session), options(std::move(conversionOptions)) {}

const std::string* RppComposer::relinkedPath(const std::string& name) const {
    const std::string* relinked = findValue(pathOverrides, name);
    return relinked ? relinked : findValue(bundle.pathOverrides, name);
}

std::string RppComposer::convert() const { return compose().text; }

RppComposer::Written RppComposer::compose() const {
    if (bundle.sampleRate <= 0) throw Error(fmt::format("The session has a sample rate of {} Hz", bundle.sampleRate));
    Conversion conversion(*this);
    AudioFiles audio(*this);
    // The fades are matched first, which asks for no file, while the session's reader may still be reading the
    // headers that the channel counts take.
    const std::vector<std::string> fadeSummary = reconcileFades(conversion);
    audio.readChannelCounts(conversion);
    // The copies are counted on the bar from the first file made, and settled once the layout tells them.
    conversion.foreseenCopies = foreseenCopies(conversion, audio);
    const size_t videoCopies = foreseenVideoCopies(conversion);
    conversion.tally.foresee(conversion.foreseenCopies + videoCopies);
    prepareItems(conversion, audio, fadeSummary);

    const Routing routing(bundle);
    const HardwareOutputs hardware = findHardwareOutputs(conversion, routing);
    std::ranges::for_each(hardware.feedsLeftOut, logWarningText);
    for (const TrackEntry& entry : conversion.entries) {
        if (hasType(*entry.track, ptTrackType::vca)) logWarningText(vcaTrackText(*entry.track));
    }
    const TrackLayout layout = layOutTracks(conversion, routing, hardware);
    std::vector<std::string> sendsNotHeard;
    const ReceivesByTrack receives = findReceives(conversion, routing, layout, sendsNotHeard);
    std::ranges::for_each(sendsNotHeard, logWarningText);
    VideoLinks videoLinks;
    const auto settling = [&](size_t foreseen, const auto& part) {
        const size_t before = conversion.tally.madeCount();
        auto result = part();
        conversion.tally.settle(foreseen, conversion.tally.madeCount() - before);
        return result;
    };
    AudioLinks audioLinks =
        settling(conversion.foreseenCopies, [&] { return linkAudioFiles(conversion, layout, audio); });
    VideoItemsByTrack videoItems =
        settling(videoCopies, [&] { return linkVideoFiles(conversion, layout, videoLinks); });
    // After the videos too, whose copies may take long.
    nameFilesGone(audioLinks);
    ProjectMedia media{audio, std::move(audioLinks), std::move(videoItems)};

    WrittenCounts counts;
    Written written{.text = projectText({conversion, routing, hardware, layout, receives, media}, textSink, counts),
                    .trackCount = layout.tracks.size(),
                    .skippedTracks = conversion.skippedTracks,
                    .unlistedTracks = conversion.unlistedTracks,
                    .playedFileCount = media.audioLinks.paths.size(),
                    .itemCount = counts.items,
                    .automationLaneCount = counts.automationLanes,
                    .fadeCount = counts.fades,
                    .unwrittenMedia = audio.unwritten};
    appendAll(written.unwrittenMedia, media.audioLinks.unwritten);
    appendAll(written.unwrittenMedia, videoLinks.unwritten);
    for (const std::string_view name : media.audioLinks.copyMissingSource) written.offlineFiles.emplace_back(name);
    logAudioSummary(media.audioLinks);
    written.playedVideoCount = playedVideoFileCount(media.videoItems);
    logVideoSummary(videoLinks.missing, written.playedVideoCount);
    written.files = {.copied = media.audioLinks.copiedFiles + videoLinks.copiedFiles,
                     .converted = audio.madeFiles,
                     .offline = written.offlineFiles.size() + videoLinks.missing.size()};
    written.offlineVideoFiles = std::move(videoLinks.missing);
    for (const auto& [name, reason] : media.audioLinks.copyFailures) {
        written.copyFailures.push_back(fmt::format("{}: {}", name, reason));
    }
    leaveToExit(std::move(conversion.entries));
    return written;
}

std::vector<ForeseenWarning> foreseenWarnings(const ZelFlatSession& session, const TrackDataOptions& toggles,
                                              RoutingMode routingMode) {
    std::vector<ForeseenWarning> warnings;
    const auto add = [&](std::string_view category, std::optional<std::string> text) {
        if (text) warnings.push_back({category, std::move(*text)});
    };
    const std::vector<bool> skips = skippedTracks(session.tracks, toggles, LogSink::discarding());
    for (size_t index = 0; index < session.tracks.size(); ++index) {
        const ZelTrack& track = session.tracks[index];
        if (!skips[index] && !track.fromOrderedTracks && !track.clips.empty()) {
            add("Tracks",
                fmt::format("'{}' is not in the session's track list; its clips are not written", track.name));
        }
    }
    add("Plug-ins", pluginsLeftBehindText("The main output", session.masterInserts));
    for (size_t index = 0; index < session.tracks.size(); ++index) {
        const ZelTrack& track = session.tracks[index];
        if (skips[index] || !track.fromOrderedTracks) continue;
        if (hasType(track, ptTrackType::instrument)) add("Tracks", silentInstrumentText(track));
        if (hasType(track, ptTrackType::vca)) add("Tracks", vcaTrackText(track));
        add("Plug-ins", pluginsLeftBehindText(fmt::format("'{}'", track.name), track.extras->inserts));
    }
    if (session.sampleRate <= 0) return warnings;
    const RppComposer composer(session, {.routingMode = routingMode, .trackData = toggles});
    // The run logs what it chose of the tracks; the preflight only looks ahead, and keeps the process's log as it is.
    const Conversion conversion(composer, LogSink::discarding());
    add("Bar numbers", barNumbersWarning(conversion));
    const Routing routing(session);
    const HardwareOutputs hardware = findHardwareOutputs(conversion, routing);
    for (const std::string& text : hardware.feedsLeftOut) warnings.push_back({"Routing", text});
    const TrackLayout layout = layOutTracks(conversion, routing, hardware);
    std::vector<std::string> sendsNotHeard;
    const ReceivesByTrack receives = findReceives(conversion, routing, layout, sendsNotHeard);
    for (std::string& text : sendsNotHeard) warnings.push_back({"Routing", std::move(text)});
    for (const PlacedTrack& placed : layout.tracks) {
        for (std::string& text : routingWarnings(placed, {conversion, routing, hardware, layout, receives}))
            warnings.push_back({"Routing", std::move(text)});
    }
    return warnings;
}

}  // namespace quorvel::rpp::write
