#include "ui/window_model/foreseen_warnings.hpp"

#include <fmt/core.h>

#include <set>

#include "media/audio_info.hpp"
#include "media/audio_pipeline.hpp"
#include "media/transcode.hpp"
#include "model/bridge.hpp"
#include "platform/files.hpp"
#include "rpp/write/composer.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "ui/summary_texts.hpp"

namespace quorvel::ui {

namespace {

/// Where the earliest audio clip that plays each file stands: its track and its start in seconds of the session's
/// timecode, as the session shows it.
std::map<std::string_view, RPPPreflightReport::Subject> firstPlayers(const ZelSession& session) {
    std::map<std::string_view, std::pair<int64_t, const ZelTrack*>> earliest;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            if (clip.extras->midiNotes || !clip.sourceFile) continue;
            const auto [found, isNew] = earliest.try_emplace(*clip.sourceFile, clip.start, &track);
            if (!isNew && clip.start < found->second.first) found->second = {clip.start, &track};
        }
    }
    std::map<std::string_view, RPPPreflightReport::Subject> players;
    const double rate = session.sampleRate > 0 ? static_cast<double>(session.sampleRate) : 48000.0;
    const double origin = session.startTcSeconds.value_or(0.0);
    for (const auto& [name, where] : earliest) {
        players[name] = {.track = where.second->name,
                         .clip = std::string(name),
                         .time = origin + static_cast<double>(where.first) / rate};
    }
    return players;
}

}  // namespace

std::vector<RPPPreflightReport::Entry> foreseenSessionWarnings(const ZelFlatSession& session,
                                                               const std::vector<std::string>& leftBehind,
                                                               const PTXPreflightResult& preflight,
                                                               const TrackDataOptions& trackData,
                                                               rpp::write::RoutingMode routingMode) {
    RPPPreflightReport foreseen;
    const auto add = [&](std::string_view category, std::string message, RPPPreflightReport::Subject subject) {
        foreseen.addWarning(std::string(category), std::move(subject), std::move(message));
    };
    // As the writer counts them: the audio files that clips play. A missing video is told by the file count.
    const auto players = firstPlayers(session);
    for (const PTXMissingFile& file : preflight.missing) {
        const auto player = players.find(file.name);
        if (file.kind != PTXMissingFileKind::audio || player == players.end()) continue;
        add(offlineFilesCategory,
            fmt::format("'{}' is played by audio clips but was not found: it will be offline", file.name),
            player->second);
    }
    for (const std::string& text : leftBehind) add("Not carried", text, {});
    for (rpp::write::ForeseenWarning& warning : rpp::write::foreseenWarnings(session, trackData, routingMode))
        add(warning.category, std::move(warning.text), {});
    // As the run tells them last: the files that it plays from the paths that the session recorded, outside its
    // folder, unless they are relinked.
    std::vector<PTXOutsideFile> outside = preflight.takenFromOutside;
    std::erase_if(outside, [&](const PTXOutsideFile& file) { return preflight.foundElsewhere.contains(file.name); });
    const std::vector<std::string> told = describeFilesTakenFromOutside(outside);
    for (size_t i = 0; i < told.size(); ++i) {
        add(outsideFilesCategory, told[i], {});
        // The first line counts them by folder; the window lists every one of them under it.
        if (i == 0) foreseen.listNames(mapped(outside, [](const PTXOutsideFile& file) { return file.path; }));
    }
    return std::move(foreseen.entries);
}

std::vector<RPPPreflightReport::Entry> foreseenProjectWarnings(const ZelPooledSession& session) {
    PTXSessionSpec spec = makePTXSessionSpec(session);
    std::set<std::string> convertedFirst;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (!file.isVideo() && fileExists(file.path) &&
            (AudioTranscode::hasTranscodedExtension(file.path) || !tryReadAudioInfo(file.path)))
            convertedFirst.insert(file.displayName());
    }
    const auto leaveLoops = [&](std::vector<PTXClipSpec>& clips) {
        for (PTXClipSpec& clip : clips) clip.loop = clip.loop && !convertedFirst.contains(clip.sourceFile);
    };
    for (PTXTrackSpec& track : spec.tracks) {
        leaveLoops(track.clips);
        for (PTXPlaylistSpec& playlist : track.playlists) leaveLoops(playlist.clips);
    }
    RPPPreflightReport media;
    RPPAudioPipeline::reportOfflineFiles(spec, media);
    RPPAudioPipeline::reportOfflineVideo(spec, media);
    RPPAudioPipeline::probeMediaAndExpandLoops(spec, media);
    std::vector<RPPPreflightReport::Entry> entries;
    for (RPPPreflightReport::Entry& entry : media.entries) {
        // The run's alert lists the files that are not on disk among its warnings: they play nothing.
        if (entry.category.starts_with("Offline")) entry.severity = RPPPreflightReport::Entry::Severity::warning;
        if (entry.severity != RPPPreflightReport::Entry::Severity::info) entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace quorvel::ui
