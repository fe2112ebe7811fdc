#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <set>

#include "convert/session_files.hpp"
#include "convert/to_reaper.hpp"
#include "convert/writer_warnings.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "ptsl/client/session_queries.hpp"
#include "ptsl/client/values.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_import.hpp"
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

/// The toggles that `--options` gives, read as the converter reads them: a value that is no JSON object of true and
/// false is refused, and each key that sets nothing is named in `warnings`.
TrackDataOptions trackDataOptions(const std::optional<std::string>& text, std::vector<std::string>& warnings) {
    if (!text) return {};
    try {
        return commandLineTrackData(objectOfOneKind<bool>(*text), warnings);
    } catch (const Error& error) {
        throw Error(
            fmt::format("--reverse-spot: The --options value does not read: {} — nothing was written", error.what()));
    }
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

constexpr std::string_view projectPrefix = "pt_reverse_spot";

/// The project that this run writes: its own, so that a run that comes after it never takes its place before the
/// REAPER side has read it.
std::string projectPath(const std::string& folder) {
    return joinPath(folder, fmt::format("{}-{}.rpp", projectPrefix, ::getpid()));
}

/// Removes the projects that earlier runs left more than a day ago: long read, and only taking room.
void removeOldProjects(const std::string& folder) {
    constexpr int64_t day = 24LL * 3600 * 1'000'000'000;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const std::string& name : listDirectory(folder)) {
        if (!name.starts_with(projectPrefix) || !name.ends_with(".rpp")) continue;
        const std::string path = joinPath(folder, name);
        const auto stamp = fileStamp(path);
        if (stamp && now - stamp->modified > day) removeAll(path);
    }
}

/// A folder made with the folders that lead to it, which are removed again, as far as they are empty, unless kept.
class MadeFolders {
public:
    explicit MadeFolders(const std::string& folder) {
        for (std::string missing = folder; !missing.empty() && !fileExists(missing); missing = parentPath(missing)) {
            made_.push_back(missing);
            if (parentPath(missing) == missing) break;
        }
        try {
            createDirectories(folder);
        } catch (const Error& error) {
            removeEmpty();
            throw Error(fmt::format("--reverse-spot: {} — nothing was written", error.what()));
        }
    }
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() {
        if (!kept_) removeEmpty();
    }
    void keep() { kept_ = true; }

private:
    void removeEmpty() const {
        for (const std::string& folder : made_) ::rmdir(folder.c_str());
    }
    std::vector<std::string> made_;  ///< The deepest first.
    bool kept_ = false;
};

/// Whether the media are copied into the project's folder; a warning where they are linked although `--media` gives
/// another value than link.
bool copiesMediaInto(const std::optional<std::string>& projectDir, const std::optional<std::string>& media,
                     std::vector<std::string>& warnings) {
    const bool copies = media == "copy" && projectDir && !projectDir->empty();
    if (media && media != "link" && !copies) {
        warnings.push_back(media == "copy" ? "--media copy needs --project-dir: the media are linked where they lie"
                                           : fmt::format("--media '{}' is neither copy nor link: the media are linked "
                                                         "where they lie",
                                                         *media));
        logLine("WARNING: {}", warnings.back());
    }
    return copies;
}

/// A run that copies the media holds the project's folder, and makes its media folder, before anything is written: a
/// folder that cannot be made is refused for what it is, and a stop removes it with the rest of what the run made.
void copyMediaInto(const std::string& projectDir, RPPJob& job, std::optional<RunOutput>& run,
                   std::optional<MadeFolders>& mediaFolder) {
    job.options.copyAllAudio = true;
    job.outputDir = projectDir;
    run.emplace(projectDir);
    mediaFolder.emplace(joinPath(projectDir, job.options.audioFolderName));
}

/// The script on the REAPER side reads the result line alone: what the report warned of, and each file that was to
/// be copied and is played where it lies, is said in it too.
void addConversionWarnings(RPPResult& written, std::vector<std::string>& warnings) {
    std::ranges::move(written.warnings, std::back_inserter(warnings));
    for (const std::string& failure : written.copyFailures) {
        warnings.push_back(fmt::format("{} — not copied, so the project plays the original", failure));
    }
}

/// The REAPER cursor that `--at-cursor` gives, where the selection is to start. A value that is no number of seconds is
/// refused, as the converter's own flag refuses it, rather than writing the selection at its own place.
std::optional<double> cursorSeconds(const Arguments& arguments) {
    const std::optional<std::string> text = arguments.value("--at-cursor");
    if (!text) return std::nullopt;
    const auto seconds = parseReal(*text);
    if (!seconds || !std::isfinite(*seconds)) {
        throw Error(
            fmt::format("--reverse-spot: the cursor '{}' is no number of seconds — nothing was written", *text));
    }
    return seconds;
}

void convertSelection(const Selection& selection, const Arguments& arguments, const std::string& folder) {
    // Clips count from the session's start, the edit selection from 00:00:00:00, both in the session's timecode.
    const ZelFrameRate rate = timecodeRate(selection.fps, selection.dropFrame);
    const auto in = samplesFromStart(selection.editInTC, selection.sessionStartTC, rate, selection.sampleRate);
    const auto out = samplesFromStart(selection.editOutTC, selection.sessionStartTC, rate, selection.sampleRate);

    const std::string output = projectPath(folder);
    removeAll(output);

    RPPJob job{.input = selection.sessionPath, .output = output, .options = commandLineOptions(Settings())};
    job.spotTrackNames.insert(selection.selectedTracks.begin(), selection.selectedTracks.end());
    if (in && out && *in < *out) job.spotRange = rpp::write::SampleRange{*in, *out};
    job.spotAtCursorSeconds = cursorSeconds(arguments);
    const std::optional<std::string> projectDir = arguments.value("--project-dir");
    std::vector<std::string> warnings;
    const bool copiesMedia = copiesMediaInto(projectDir, arguments.value("--media"), warnings);
    std::optional<RunOutput> run;
    std::optional<MadeFolders> mediaFolder;
    if (copiesMedia) copyMediaInto(*projectDir, job, run, mediaFolder);
    const size_t warned = warnings.size();
    job.options.trackData = trackDataOptions(arguments.value("--options"), warnings);
    for (size_t i = warned; i < warnings.size(); ++i) logLine("WARNING: {}", warnings[i]);
    job.readingProgress = [](const std::string& text) { logText("  " + text); };

    logLine("Converting: {}", lastPathComponent(job.input));
    std::optional<RPPResult> written;
    std::optional<std::string> failure;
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
        written = run ? writeRPP(imported.session, job, *run) : writeRPP(imported.session, job);
        written->warnings.insert(written->warnings.begin(), std::make_move_iterator(imported.leftBehind.begin()),
                                 std::make_move_iterator(imported.leftBehind.end()));
        logWarningSection(written->warnings);
        logLine("OK: {}", lastPathComponent(output));
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
        failure = error.what();
    }

    std::string project;
    try {
        if (written) project = readTextFile(output);
    } catch (const Error&) {
        written.reset();
    }
    if (!written) {
        printErrorLine(fmt::format("--reverse-spot: conversion produced no output{}", failure ? " — " + *failure : ""));
        return;
    }
    if (mediaFolder) mediaFolder->keep();
    addConversionWarnings(*written, warnings);
    const MediaCount counted = scanMedia(project, copiesMedia ? *projectDir : parentPath(output));
    logText("REVERSE_SPOT_RESULT " + jsonLine({{"ok", true},
                                               {"rpp", output},
                                               {"trackCount", written->trackCount},
                                               {"itemCount", written->itemCount},
                                               {"selectedTracks", selection.selectedTracks},
                                               {"sessionName", selection.sessionName},
                                               {"sessionStartTC", selection.sessionStartTC},
                                               {"mode", "sync"},
                                               {"ptSampleRate", selection.sampleRate},
                                               {"ptFps", selection.fps},
                                               {"fileCount", counted.files.size()},
                                               {"missingFiles", counted.missing.size()},
                                               {"warnings", warnings}}));
}

}  // namespace

void reverseSpot(const std::vector<std::string>& words) {
    std::string folder;
    try {
        folder = privateTemporaryFolder();
    } catch (const Error& error) {
        printErrorLine(fmt::format("--reverse-spot: {}", error.what()));
        return;
    }
    try {
        cursorSeconds(Arguments(words));
        std::vector<std::string> unused;
        trackDataOptions(Arguments(words).value("--options"), unused);
    } catch (const Error& error) {
        printErrorLine(error.what());
        return;
    }
    // Reverse spots take turns with spots, from the query on: a spot's move changes the selection that the query
    // reads.
    const FolderTurn turn(folder, [] { printStage("Waiting for another spot to end…"); });
    removeOldProjects(folder);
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
            convertSelection(selection, Arguments(words), folder);
        } catch (const std::exception& error) {
            const std::string_view what = error.what();
            printErrorLine(what.starts_with("--reverse-spot: ") ? std::string(what)
                                                                : fmt::format("--reverse-spot: {}", what));
        }
    }
}

}  // namespace quorvel::ptsl::spot::SpotMode
