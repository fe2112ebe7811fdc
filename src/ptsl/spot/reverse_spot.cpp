#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "convert/session_files.hpp"
#include "convert/to_reaper.hpp"
#include "convert/writer_warnings.hpp"
#include "platform/files.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_time.hpp"
#include "ptx/read/import.hpp"
#include "rpp/read/tokenizer.hpp"
#include "support/arguments.hpp"
#include "support/log.hpp"
#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {

using namespace client;

namespace {

/// What the query said about the selection, each value at its default when it did not say.
struct Selection {
    std::string sessionPath;
    std::vector<std::string> selectedTracks;
    std::string editInTC;
    std::string editOutTC;
    double fps = 24;
    bool dropFrame = false;
    int64_t sampleRate = defaultSampleRate;
    std::string sessionStartTC;
    std::string sessionName;

    explicit Selection(const Json& query) {
        const auto text = [&](std::string_view key) {
            const std::string* value = ptsl::client::textMember(query, key);
            return value ? *value : std::string();
        };
        sessionPath = text("sessionPath");
        editInTC = text("editInTC");
        editOutTC = text("editOutTC");
        sessionStartTC = text("sessionStartTC");
        sessionName = text("sessionName");
        if (const auto tracks = query.find("selectedTracks"); tracks != query.end() && tracks->is_array()) {
            for (const Json& track : *tracks) {
                if (track.is_string()) selectedTracks.push_back(track.get<std::string>());
            }
        }
        if (const auto rate = query.find("fps"); rate != query.end() && rate->is_number()) fps = rate->get<double>();
        if (const auto drop = query.find("dropFrame"); drop != query.end() && drop->is_boolean()) {
            dropFrame = drop->get<bool>();
        }
        if (const auto rate = query.find("sampleRate"); rate != query.end() && rate->is_number_integer()) {
            sampleRate = rate->get<int64_t>();
        }
    }
};

TrackDataOptions trackDataOptions(const std::optional<std::string>& text) {
    TrackDataOptions options;
    if (!text) return options;
    Json given;
    try {
        given = parseJson(*text);
    } catch (const JsonError&) {
        return options;
    }
    if (!given.is_object()) return options;
    for (const auto& [name, member] : trackDataToggles()) {
        // As on the command line, only the window offers these two.
        if (name == "playlistsFromLanes" || name == "playlistsFromTakes") continue;
        const auto found = given.find(name);
        if (found != given.end() && found->is_boolean()) options.*member = found->get<bool>();
    }
    return options;
}

/// The media that FILE lines name, each once, and those of them that are not there.
struct MediaCount {
    std::set<std::string> files;
    std::set<std::string> missing;
};

MediaCount scanMedia(const std::string& project, const std::string& folder) {
    MediaCount count;
    for (const std::string_view line : splitSkippingEmpty(project, '\n')) {
        const auto tokens = rpp::read::tokenize(trimmed(line, " \t\r"));
        if (tokens.size() < 2 || tokens[0] != "FILE") continue;
        std::string path(rpp::read::unquote(tokens[1]));
        if (path.empty()) continue;
        if (!isAbsolutePath(path)) path = joinPath(folder, path);
        count.files.insert(path);
        if (!fileExists(path)) count.missing.insert(path);
    }
    return count;
}

size_t occurrences(std::string_view text, std::string_view marker) {
    size_t count = 0;
    for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + marker.size())) {
        ++count;
    }
    return count;
}

/// The selected tracks that the saved session does not list: added since it was last saved, or renamed.
std::vector<std::string> unsavedTracks(const ZelFlatSession& session, const std::vector<std::string>& selected) {
    std::vector<std::string> unsaved;
    for (const std::string& name : selected) {
        const bool saved = std::ranges::any_of(
            session.tracks, [&](const ZelTrack& track) { return track.fromOrderedTracks && track.name == name; });
        if (!saved && !std::ranges::count(unsaved, name)) unsaved.push_back(name);
    }
    return unsaved;
}

void convertSelection(const Selection& selection, const Arguments& arguments) {
    // Clips count from the session's start, the edit selection from 00:00:00:00, both in the session's timecode.
    const ZelFrameRate rate = timecodeRate(selection.fps, selection.dropFrame);
    const auto in = samplesFromStart(selection.editInTC, selection.sessionStartTC, rate, selection.sampleRate);
    const auto out = samplesFromStart(selection.editOutTC, selection.sessionStartTC, rate, selection.sampleRate);

    const std::string output = joinPath(privateTemporaryFolder(), "pt_reverse_spot.rpp");
    removeAll(output);

    RPPJob job{.input = selection.sessionPath, .output = output, .options = commandLineOptions(Settings())};
    job.spotTrackNames.insert(selection.selectedTracks.begin(), selection.selectedTracks.end());
    if (in && out && *in < *out) job.spotRange = rpp::write::SampleRange{*in, *out};
    if (const auto cursor = parseReal(arguments.value("--at-cursor").value_or("")); cursor && std::isfinite(*cursor)) {
        job.spotAtCursorSeconds = cursor;
    }
    const std::optional<std::string> projectDir = arguments.value("--project-dir");
    const bool copiesMedia = arguments.value("--media") == "copy" && projectDir && !projectDir->empty();
    if (copiesMedia) {
        job.options.copyAllAudio = true;
        job.outputDir = *projectDir;
    }
    job.options.trackData = trackDataOptions(arguments.value("--options"));
    job.readingProgress = [](const std::string& text) { logText("  " + text); };

    logLine("Converting: {}", lastPathComponent(job.input));
    try {
        // Read here rather than by the road as a whole, so that tracks that Pro Tools has and its saved session lacks
        // are told, rather than left out of the project in silence.
        job.audioDir = audioFilesFolder(job.input);
        ptx::read::ImportedSession imported = ptx::read::importPTXSessionTelling(job.input, {}, job.readingProgress);
        if (const auto unsaved = unsavedTracks(imported.session, selection.selectedTracks); !unsaved.empty()) {
            printErrorLine(fmt::format(
                "--reverse-spot: {} {} not in the saved session — save the Pro Tools session first, then reverse "
                "spot again",
                joined(unsaved, ", "), unsaved.size() == 1 ? "is" : "are"));
            return;
        }
        RPPResult result = writeRPP(imported.session, job);
        result.warnings.insert(result.warnings.begin(), std::make_move_iterator(imported.leftBehind.begin()),
                               std::make_move_iterator(imported.leftBehind.end()));
        logWarningSection(result.warnings);
        logLine("OK: {}", lastPathComponent(output));
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
    }

    std::string project;
    try {
        project = readTextFile(output);
    } catch (const Error&) {
        printErrorLine("conversion produced no output");
        return;
    }
    const MediaCount media = scanMedia(project, copiesMedia ? *projectDir : parentPath(output));
    logText("REVERSE_SPOT_RESULT " + jsonLine({{"ok", true},
                                               {"rpp", output},
                                               {"trackCount", occurrences(project, "<TRACK")},
                                               {"itemCount", occurrences(project, "<ITEM")},
                                               {"selectedTracks", selection.selectedTracks},
                                               {"sessionName", selection.sessionName},
                                               {"sessionStartTC", selection.sessionStartTC},
                                               {"mode", "sync"},
                                               {"ptSampleRate", selection.sampleRate},
                                               {"ptFps", selection.fps},
                                               {"fileCount", media.files.size()},
                                               {"missingFiles", media.missing.size()}}));
}

}  // namespace

void reverseSpot(const std::vector<std::string>& words) {
    const std::string text = ptsl::client::querySessionWithEditSelection();
    Json query;
    try {
        query = parseJson(text);
    } catch (const JsonError&) {
    }
    if (!query.is_object() || query.empty() || query.value("ok", Json()) != Json(true)) {
        logText(text);
        return;
    }
    const Selection selection(query);
    if (selection.sessionPath.empty()) {
        printErrorLine("--reverse-spot: no session path (untitled session?) — save the PT session first");
    } else if (!fileExists(selection.sessionPath)) {
        printErrorLine("--reverse-spot: session file not found: " + selection.sessionPath);
    } else if (selection.selectedTracks.empty()) {
        printErrorLine("--reverse-spot: no tracks selected in Pro Tools");
    } else {
        try {
            convertSelection(selection, Arguments(words));
        } catch (const std::exception& error) {
            printErrorLine(error.what());
        }
    }
}

}  // namespace quorvel::ptsl::spot::SpotMode
