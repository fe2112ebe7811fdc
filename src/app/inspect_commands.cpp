#include <algorithm>
#include <new>

#include "app/commands.hpp"
#include "convert/session_files.hpp"
#include "platform/files.hpp"
#include "preflight/preflight.hpp"
#include "ptx/read/import.hpp"
#include "ptx/read/stats.hpp"
#include "support/collections.hpp"
#include "support/json.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

/// Prints what `describe` makes of a session, or why it could not.
int printLineAbout(const std::string& sessionPath, const std::function<Json()>& describe) {
    try {
        if (lowercaseExtension(sessionPath) != "ptx") throw Error("Not a PTX file");
        logText(jsonLine(describe()));
    } catch (const std::bad_alloc&) {
        logText(jsonLine({{"error", "Out of memory"}}));
    } catch (const std::exception& error) {
        // Scripts read the line, whatever went wrong, so even a failure of our own is told there.
        logText(jsonLine({{"error", error.what()}}));
    }
    return 0;
}

void addClipExtent(const ZelSession& session, Json& info) {
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            start = std::min(start, clip.start);
            end = std::max(end, clip.end);
        }
    }
    if (start > end) return;
    const auto rate = static_cast<double>(session.sampleRate);
    info["sessionStartSeconds"] = static_cast<double>(start) / rate;
    info["sessionLengthSeconds"] = static_cast<double>(saturatingSubtract(end, start)) / rate;
}

Json sessionInfo(const std::string& path) {
    ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(path);
    const ZelFlatSession& session = imported.session;
    const ptx::read::PTXStats stats = ptx::read::computePTXStats(session);
    Json info{{"sampleRate", stats.sampleRate},
              {"bitDepth", stats.bitDepth.value_or(0)},
              {"frameRate", stats.frameRate.value_or("")},
              {"sessionStartTC", stats.sessionStartTC.value_or("")},
              {"ptVersion", stats.ptVersion.value_or("")},
              {"ptProduct", stats.ptProduct.value_or("")},
              {"ptPlatform", stats.ptPlatform.value_or("")},
              {"trackCount", stats.trackCount},
              {"clipCount", stats.clipCount},
              {"fadeCount", stats.fadeCount},
              {"audioFileCount", stats.audioFileCount},
              {"automationPointCount", stats.automationPointCount},
              {"clipGainCount", stats.clipGainCount},
              {"videoTrackCount", stats.videoTrackCount},
              {"videoClipCount", stats.videoClipCount},
              {"videoFileCount", stats.videoFileCount},
              {"tempoMeterPointCount", session.tempoMap.size() + session.meterMap.size()}};
    addClipExtent(session, info);
    if (!imported.unreadBlocks.empty()) info["warnings"] = std::move(imported.unreadBlocks);
    if (session.panDepthDB) info["panDepthDB"] = *session.panDepthDB;
    if (!session.tempoMap.empty()) info["initialTempoBPM"] = session.tempoMap.front().bpm;
    if (!session.meterMap.empty())
        info["initialMeter"] = fmt::format("{}/{}", session.meterMap.front().num, session.meterMap.front().denom);

    const Settings settings;
    for (const FolderSetting& folder :
         {ptAudioFolderSetting, ptVideoFolderSetting, reaperAudioFolderSetting, reaperVideoFolderSetting}) {
        info[folder.key] = folder.valueIn(settings);
    }
    return info;
}

std::vector<std::string> missingNames(const PTXPreflightResult& result, PTXMissingFileKind kind) {
    std::vector<std::string> names;
    for (const PTXMissingFile& file : result.missing) {
        if (file.kind == kind) names.push_back(file.name);
    }
    return names;
}

/// By folder, the number of files taken from there; and each file beside the session that differs from the one that
/// plays.
Json outsideInfo(const std::vector<PTXOutsideFile>& files) {
    Json folders = Json::array();
    for (const auto& [folder, count] : outsideFolders(files)) folders.push_back({{"folder", folder}, {"count", count}});
    Json differing = Json::array();
    for (const PTXOutsideFile& file : files) {
        if (file.differingBeside) {
            differing.push_back({{"name", file.name}, {"plays", file.path}, {"beside", *file.differingBeside}});
        }
    }
    return {{"folders", folders}, {"differingBeside", differing}};
}

Json preflightInfo(const std::string& path, const std::string& audioFolder) {
    // A file that is no whole session would show no media and so look as if all were linked.
    const ptx::read::PTXParser parser = ptx::read::openWholeSession(path);
    const PTXPreflightResult result = runPTXPreflight(parser, audioFolder, videoFilesFolder(path), folderOf(path));
    const auto missingAudio = missingNames(result, PTXMissingFileKind::audio);
    const auto missingVideo = missingNames(result, PTXMissingFileKind::video);
    // The work is that of the files that clips play, as the conversion does it.
    ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(parser, audioFolder);
    const ZelFlatSession& session = imported.session;
    const PreflightFileReport work = PreflightFileScanner::scan(pathsThatClipsPlay(result, session), false, 0);
    const auto categories = mapped(work.categories(), [&](PreflightFileCategoryID category) {
        return Json{{"id", describe(category).rawValue},
                    {"title", describe(category).title},
                    {"count", work.entriesIn(category).size()},
                    {"totalBytes", work.totalBytes(category)},
                    {"isWarning", describe(category).isWarning}};
    });
    Json info{{"audioDir", audioFolder},
              {"audioDirExists", fileExists(audioFolder)},
              // The audio files found, beside "missingCount" of those not found.
              {"linkedCount", result.fileCount(PTXMissingFileKind::audio) - missingAudio.size()},
              {"missingCount", missingAudio.size()},
              {"missing", missingAudio},
              {"unreadableCount", result.unreadable.size()},
              {"unreadable", result.unreadable},
              {"cutShortCount", result.cutShort.size()},
              {"cutShort", result.cutShort},
              // The files that a conversion plays from the paths that the session recorded, outside its folder.
              {"takenFromOutsideCount", result.takenFromOutside.size()},
              {"takenFromOutside", outsideInfo(result.takenFromOutside)},
              {"videoMissingCount", missingVideo.size()},
              {"videoMissing", missingVideo},
              // Every file of the pool, found or not; "audioFileCount" of --info counts the files that clips play.
              {"poolAudioFileCount", result.fileCount(PTXMissingFileKind::audio)},
              {"poolVideoFileCount", result.fileCount(PTXMissingFileKind::video)},
              {"categories", categories}};
    // Where the session is damaged, what it plays may be more than the files that it names.
    if (!imported.unreadBlocks.empty()) info["warnings"] = std::move(imported.unreadBlocks);
    return info;
}

}  // namespace

int printPTXStatsJSON(Arguments arguments) {
    return printLineAbout(arguments[0], [&] { return sessionInfo(arguments[0]); });
}

int printPreflightJSON(Arguments arguments) {
    const bool namesFolder = arguments.size() > 1 && !arguments[1].starts_with('-');
    const std::string audioFolder = namesFolder ? absolutePath(arguments[1]) : audioFilesFolder(arguments[0]);
    return printLineAbout(arguments[0], [&] { return preflightInfo(arguments[0], audioFolder); });
}

}  // namespace quorvel
