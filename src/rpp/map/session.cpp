/*
 * Turns a parsed REAPER project into a finished session and fills the preflight report along the
 * way. Both makeSession overloads end in mapSession, which chooses the sample rate, builds the one
 * Mapping that the mapping steps share, maps and routes the tracks, and then moves them into the
 * session and finishes it there. The order matters: routing needs the mapped tracks of each source
 * still in place, so hidden tracks are dropped and the master folder is put in front only
 * afterwards. Lists matched to the tracks by index are made after that, and the order of the
 * tracks must then stay as it is.
 */
#include "rpp/map/session.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "model/value_ranges.hpp"
#include "rpp/map/folder_routing.hpp"
#include "rpp/map/hardware_outputs.hpp"
#include "rpp/map/inserts.hpp"
#include "rpp/map/main_path.hpp"
#include "rpp/map/rulers.hpp"
#include "rpp/map/sends.hpp"
#include "rpp/map/settings.hpp"
#include "rpp/map/surround_panner.hpp"
#include "rpp/map/tracks.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"
#include "timing/tempo.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

// Works in two passes: the names are gathered first and the tracks erased by name, so that the
// names are still there to report once the tracks are gone. The set gives one report line a name.
void dropHiddenTracks(Mapping& mapping) {
    std::set<SharedText> names;
    for (const MappedTrack& made : mapping.tracks) {
        // A hidden routing folder stays, since the tracks inside it feed it and would lose their
        // way out with it.
        if (made.track.hidden && made.track.kind != ZelTrackKind::routingFolder) names.insert(made.track.name);
    }
    std::erase_if(mapping.tracks, [&](const MappedTrack& made) { return names.contains(made.track.name); });
    for (const SharedText& name : names) {
        mapping.report.addInfo("Skip hidden", {name}, "Hidden Reaper track dropped (Skip Hidden Tracks is on)");
    }
}

// Counts what mapping.tracks holds at the time of the call, so it has to run after the hidden
// tracks are dropped and before the master folder is put in. Clips, fades and length come from the
// tracks' main clips, not from their playlists.
void countTracks(const Mapping& mapping, RPPPreflightReport& report) {
    // A set, so a video file that several clips play counts once.
    std::unordered_set<std::optional<std::string>> videoFiles;
    int64_t end = 0;
    report.trackCount = std::ssize(mapping.tracks);
    for (const MappedTrack& made : mapping.tracks) {
        const ZelTrack& track = made.track;
        const bool isVideo = track.kind == ZelTrackKind::video;
        report.clipCount += std::ssize(track.clips);
        report.sendCount += std::ssize(track.extras->sends);
        report.videoTrackCount += isVideo ? 1 : 0;
        report.videoClipCount += isVideo ? std::ssize(track.clips) : 0;
        for (const ZelNestedClip& clip : track.clips) {
            report.fadeCount += std::ssize(clip.fades);
            end = std::max(end, clip.end);
            if (isVideo) videoFiles.insert(clip.sourceFile);
        }
    }
    report.videoFileCount = std::ssize(videoFiles);
    // The end is in samples: a last clip that ends at 480000 gives 10 seconds at 48000 Hz. Where
    // no clip ends after 0, the length in the report is left untouched.
    if (end > 0)
        report.sessionLengthSeconds = static_cast<double>(end) / static_cast<double>(mapping.time.sampleRate());
}

/// The folder whose list of children each track joins, if any: top-level video tracks stay outside the master folder.
std::vector<std::optional<SharedText>> folderListings(std::vector<MappedTrack>& tracks, const SharedText& mainFolder) {
    return mapped(tracks, [&](MappedTrack& made) -> std::optional<SharedText> {
        // A track without a folder is top-level. It joins the master folder only if it comes from
        // a REAPER track and is no video track, so the master folder's own entry, which is made
        // without a source, is not listed inside itself.
        if (!made.folder && !(made.source && made.track.kind != ZelTrackKind::video)) return std::nullopt;
        // Moves the folder name out of the mapped track, so this may run only once for the same
        // tracks.
        return made.folder ? std::move(made.folder) : mainFolder;
    });
}

// Needs one listing for each track, in the same order. Children keep the order of the tracks. A
// listing under a name that no track bears, such as the main folder's when there is no master
// folder, goes nowhere.
void listChildren(std::vector<ZelTrack>& tracks, std::vector<std::optional<SharedText>> listings) {
    std::unordered_map<SharedText, std::vector<SharedText>> children;
    for (size_t index = 0; index < tracks.size(); ++index) {
        if (listings[index]) children[std::move(*listings[index])].push_back(tracks[index].name);
    }
    // Track names are unique, so each list goes to one track and is moved there, not copied.
    for (ZelTrack& track : tracks) {
        const auto found = children.find(track.name);
        if (found != children.end()) track.commonExtras.edit().children = std::move(found->second);
    }
}

/// Routes the mapped tracks, drops the hidden ones if asked to, and puts the master folder before the rest.
void assembleTracks(Mapping& mapping) {
    routeFolders(mapping);
    routeSends(mapping);
    mapping.report.busCount = std::ssize(mapping.buses.all());
    auto master = routeMainPath(mapping);
    // Only now may tracks go: routeSends relies on each source with receives still having a mapped
    // track, and takes the last of them as the receiver.
    if (mapping.options.skipHiddenTracks) dropHiddenTracks(mapping);
    countTracks(mapping, mapping.report);
    if (master) {
        mapping.tracks.insert(mapping.tracks.begin(), {std::move(*master)});
        // A master folder implies that the bus named masterBusName is in the list, for the result
        // of find is used as it is.
        reportMasterFolder(*mapping.buses.find(masterBusName), mapping.tracks.front().track, mapping.report);
    }
}

// Keeps a bus if a track's input, output or send names it or one of its sub-paths, so a bus that
// only dropped tracks used goes too.
std::vector<ZelBus> busesInUse(std::vector<ZelBus> buses, const std::vector<ZelTrack>& tracks) {
    // The views point into the tracks' own strings, so the tracks must not change while this set
    // is in use.
    std::unordered_set<std::string_view> used;
    for (const ZelTrack& track : tracks) {
        if (track.commonExtras->input) used.insert(*track.commonExtras->input);
        if (track.commonExtras->output) used.insert(*track.commonExtras->output);
        for (const ZelSend& send : track.extras->sends) used.insert(send.bus);
    }
    const auto isUsed = [&](const auto& path) { return used.contains(path.name); };
    std::erase_if(buses, [&](const ZelBus& bus) { return !isUsed(bus) && std::ranges::none_of(bus.subPaths, isUsed); });
    return buses;
}

/// A playlist may share its name neither with another nor with a track.
void makePlaylistNamesUnique(std::vector<ZelTrack>& tracks, RPPPreflightReport& report) {
    UniqueNames names;
    // All track names are reserved before the first playlist claims one; otherwise a playlist of
    // an early track could take the name of a later track.
    for (const ZelTrack& track : tracks) names.reserve(track.name);
    for (ZelTrack& track : tracks) {
        const auto rename = [&](auto& playlist) {
            // The claim is made with the old name before the exchange stores the new one, so
            // `wanted` holds the old name. The first playlist to claim a free name keeps it.
            const std::string wanted = std::exchange(playlist.name, names.claim(playlist.name));
            if (playlist.name == wanted) return;
            report.addInfo(
                "Name collision", {track.name},
                fmt::format("Playlist '{}' → '{}' (Pro Tools requires unique playlist names)", wanted, playlist.name));
        };
        std::ranges::for_each(track.extras.edit().playlists, rename);
        if (track.commonExtras.isMade()) std::ranges::for_each(track.commonExtras.edit().midiPlaylists, rename);
    }
}

// Fits each surround panner to the format of the bus that its track plays into. A track without an
// output, or with one that is no bus in the list, keeps its panners as they are.
void reconcilePanners(BusList& buses, std::vector<ZelTrack>& tracks) {
    for (ZelTrack& track : tracks) {
        const ZelBus* bus = track.commonExtras->output ? buses.find(*track.commonExtras->output) : nullptr;
        if (!bus) continue;
        for (ZelSurroundPan& panner : track.extras.edit().surroundPan) reconcileSurroundLanes(panner, bus->format);
    }
}

/// A project whose text stops inside its chunks still converts, but never as if it were whole.
void reportCutShort(const RPPProject& project, RPPPreflightReport& report) {
    if (project.textBehindEnd) {
        report.addWarning("Project text", {},
                          fmt::format("The project's text goes on behind its end, from line {}: what stands there, "
                                      "such as a second project, is not converted.",
                                      *project.textBehindEnd));
    }
    if (!project.cutShort) return;
    const RPPCutShort& cut = *project.cutShort;
    // A track left open is already in trackCount, hence the last words: with TRACK open and a
    // count of 3, the message says "3 tracks, the last of them incomplete".
    const bool inTrack = std::ranges::find(cut.openChunks, "TRACK") != cut.openChunks.end();
    report.addWarning(reportCategories::cutShortProject, {},
                      fmt::format("The project is cut short: its text ends at line {} inside {}, before its chunks "
                                  "close. What it holds up to there is converted ({} track{}{}); whatever followed is "
                                  "missing.",
                                  cut.lastLine, joined(cut.openChunks, " > "), cut.trackCount,
                                  cut.trackCount == 1 ? "" : "s", inTrack ? ", the last of them incomplete" : ""));
}

/// A value that does not read leaves what it sets as it was, which the user is told with the line to look at.
void reportUnreadValues(const RPPProject& project, RPPPreflightReport& report) {
    for (const RPPUnreadValue& value : project.unreadValues) {
        // The count includes the value that the warning shows. A count of 3 adds "2 more" lines
        // that "hold one too", a count of 2 adds "1 more" line that "holds one too", and a count
        // of 1 adds nothing.
        const int64_t more = value.count - 1;
        const std::string others = more > 0 ? fmt::format(" ({} more {} line{} {} one too)", more, value.keyword,
                                                          more == 1 ? "" : "s", more == 1 ? "holds" : "hold")
                                            : std::string();
        report.addWarning("Unread value", {},
                          fmt::format("Line {}: {} holds \"{}\", which does not read as a number; the line is read as "
                                      "if that value were not there{}.",
                                      value.line, value.keyword, value.value, others));
    }
}

/// A clip in musical time starts on the tick of the sample that it lands on, counted through the session's own tempo
/// map: the session reads the tick back as that sample, where a tick taken from the item's time in seconds may fall
/// on the other side of half a sample, or lie where the tempo map puts another.
void tickClipsAtTheirSamples(ZelSession& session) {
    const TempoTimeline timeline(session.tempoMap, session.sampleRate, session.tickOriginSample);
    const auto retick = [&](ZelNestedClip& clip) {
        // Takes lie in the extras, so a clip without any has neither a tick nor takes to set.
        if (!clip.extras.isMade()) return;
        ZelClipExtras& extras = clip.extras.edit();
        // Only a clip that already has a tick gets a new one; the rest stay placed by samples
        // alone.
        if (extras.tickPosition) extras.tickPosition = timeline.samplesToTicks(clip.start);
        for (ZelNestedClip& take : extras.takes) {
            if (take.extras->tickPosition) take.extras.edit().tickPosition = timeline.samplesToTicks(take.start);
        }
    };
    for (ZelTrack& track : session.tracks) {
        for (ZelNestedClip& clip : track.clips) retick(clip);
        for (ZelPlaylist& playlist : track.extras.edit().playlists) {
            for (ZelNestedClip& clip : playlist.clips) retick(clip);
        }
    }
}

/// Maps `project`; with `owned`, which is the same project, gives up each track's items once it has mapped them.
ZelPooledSession mapSession(const RPPProject& project, RPPProject* owned,
                            const std::optional<std::string>& projectFolder, const TrackDataOptions& options,
                            RPPPreflightReport& report, std::optional<int64_t> forcedSampleRate) {
    reportCutShort(project, report);
    reportUnreadValues(project, report);
    SourceFiles sources(projectFolder, report);
    // Comes before the choice of the sample rate, which consults these sources.
    sources.examineAhead(project.tracks);
    const int64_t sampleRate = chooseSessionSampleRate(project, forcedSampleRate, sources, report);
    ZelSession session = makeEmptySession(project, sampleRate, report);
    RepeatAllowance repeats;
    Mapping mapping{.project = project,
                    .ownedProject = owned,
                    .options = options,
                    .report = report,
                    .sources = sources,
                    .repeats = repeats,
                    .time = makeTimeBase(project, sampleRate, report),
                    .videoFramesPerSecond = session.frameRate->framesPerSecond()};
    // With the option off, the session keeps the tempo map of makeEmptySession while mapping.time
    // still follows the project's tempo. Ticks counted by the one need not fit the other, which
    // tickClipsAtTheirSamples settles below.
    if (options.tempoMapAndTimeSignature) mapTempoAndMeter(mapping, session);

    // With an owned project, the tracks' items may be gone after this call, so no later step may
    // read them from `project`.
    mapTracks(mapping);
    assembleTracks(mapping);
    // The origins, the listings and session.tracks run parallel, the master folder included. The
    // first two must be taken before the tracks are moved out of the mapping.
    const auto origins = mapped(mapping.tracks, [](const MappedTrack& made) { return made.source; });
    auto listings = folderListings(mapping.tracks, mainFolderName(project));
    session.tracks = mapped(mapping.tracks, [](MappedTrack& made) { return std::move(made.track); });
    tickClipsAtTheirSamples(session);
    session.buses = busesInUse(mapping.buses.all(), session.tracks);
    mapping.pool.moveInto(session);
    report.audioFileCount = std::ranges::count(session.poolFiles, false, &ZelPoolFile::isVideo);

    if (options.trackMarkers) session.markers = mapMarkers(mapping);
    report.markerCount = std::ssize(session.markers);
    makePlaylistNamesUnique(session.tracks, report);
    mapHardwareOutputs(mapping, origins, session);
    reconcilePanners(mapping.buses, session.tracks);
    session.masterInserts = masterInserts(project.masterFX);
    listChildren(session.tracks, std::move(listings));
    // What a damaged project holds beyond what any session can is brought in, as on every road to either writer.
    for (std::string& line : bringIntoRange(session)) {
        report.addWarning(reportCategories::valueOutOfRange, {}, std::move(line));
    }
    return {std::move(session)};
}

}  // namespace

// Leaves the caller's project whole, as no owned project is passed on.
ZelPooledSession makeSession(const RPPProject& project, const std::optional<std::string>& projectFolder,
                             const TrackDataOptions& options, RPPPreflightReport& report,
                             std::optional<int64_t> forcedSampleRate) {
    return mapSession(project, nullptr, projectFolder, options, report, forcedSampleRate);
}

ZelPooledSession makeSession(RPPProject&& project, const std::optional<std::string>& projectFolder,
                             const TrackDataOptions& options, RPPPreflightReport& report,
                             std::optional<int64_t> forcedSampleRate) {
    // Both arguments are the same object, so the caller's project is left without the items that
    // were mapped.
    return mapSession(project, &project, projectFolder, options, report, forcedSampleRate);
}

}  // namespace quorvel::rpp::map
