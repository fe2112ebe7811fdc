#include <algorithm>
#include <array>
#include <system_error>

#include "app/commands.hpp"
#include "app/convert_flags.hpp"
#include "convert/interchange.hpp"
#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "ptx/write/spec_dump.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

constexpr std::string_view usageLine = "Usage: Quorvel --convert <input> <output> [flags]";

constexpr std::string_view flagsText = R"(Directions:
  input.ptx output.rpp    a Pro Tools session to a REAPER project
  input.rpp output.ptx    a REAPER project to a Pro Tools session
  input.drp output.rpp    a Resolve archive's main timeline to a REAPER project

Flags from a .ptx:
  --audioDir <path>       where its audio is looked for (default: "Audio Files" beside input.ptx)
  --mediaDir <path>       the folder that copied, merged and extracted audio go into
                          (default: the media folder beside output.rpp)
  --copyAllAudio          copy every audio file into the media folder
  --copyVideo             copy video files into the video folder (default: link them)
  --routingMode <mode>    direct (the default) or sendReceive
  --relinkMap <json>      '{"name":"path",...}': where the files of these names are to be found
Flags from a .rpp:
  --no-standalone         link the media where they lie (default: a standalone session, its audio copied,
                          merged, converted and resampled into "Audio Files" beside output.ptx)
  --copyVideo             copy video files beside output.ptx
  --relinkMap <json>      as from a .ptx
  --debug-dump-spec       print what the session is built from before it is written
Flags from a .drp:
  --expandAllChannels     a muted track for each channel of camera sound that no clip plays
                          (default: the stored setting pref_drpExpandAllChannels)

--options '{"key":bool,...}', from a .ptx or a .rpp: the kinds of track data to carry.
  Default true: clipsAndMedia, clipGain, clipMute, fadeSettings,
  mainVolumeAutomation, mainPanAutomation, mainMuteAutomation, mainRoutingAssignments,
  sendVolumeAutomation, sendPanAutomation, sendMuteAutomation, sendRoutingAssignments,
  clipColors, trackColors, trackNotes, soloState, soloSafe, hardwareOutputBuses,
  playlists, trackMarkers, tempoMapAndTimeSignature, routingFolderNesting
  Default false: skipHiddenTracks, skipInactiveTracks, skipMutedTracks, trimOverlappingClips

.zel (serialized hub model):
  --export-zel <in.ptx|in.rpp> <out.zel> [--audioDir <path>]
  --import-zel <in.zel> <out.rpp|out.ptx> [--audioDir <path>] [--no-standalone] [--copyVideo])";

constexpr std::string_view standaloneRefusal =
    "ERROR: Make-Standalone output folder is the same as the source RPP's Audio Files folder — the bundle would not "
    "actually copy your media. Choose a different output directory for the .ptx, or pass --no-standalone to leave "
    "originals in place.";

/// What each command takes behind its operands; `--convert` by the kind of its input.
constexpr CommandFlag convertFromPTXFlags[] = {
    {"--mediaDir", true},   {"--copyAllAudio"},         {"--copyVideo"},       {"--routingMode", true},
    {"--options", true},    {"--audioDir", true},       {"--relinkMap", true}, {"--spot-tracks", true},
    {"--spot-range", true}, {"--spot-at-cursor", true},
};
constexpr CommandFlag convertFromRPPFlags[] = {
    {"--no-standalone"}, {"--copyVideo"}, {"--options", true}, {"--relinkMap", true}, {"--debug-dump-spec"},
};
constexpr CommandFlag convertFromDRPFlags[] = {{"--expandAllChannels"}};
/// Every flag of `--convert`, whatever its input.
constexpr auto convertFlags = [] {
    std::array<CommandFlag,
               std::size(convertFromPTXFlags) + std::size(convertFromRPPFlags) + std::size(convertFromDRPFlags)>
        all{};
    auto end = std::ranges::copy(convertFromPTXFlags, all.begin()).out;
    end = std::ranges::copy(convertFromRPPFlags, end).out;
    std::ranges::copy(convertFromDRPFlags, end);
    return all;
}();
constexpr CommandFlag exportZelFlags[] = {{"--audioDir", true}};
constexpr CommandFlag importZelFlags[] = {
    {"--audioDir", true}, {"--no-standalone"}, {"--copyVideo"}, {"--options", true}, {"--relinkMap", true},
};

void announce(std::string_view work, const std::string& input) { logLine("{}: {}", work, lastPathComponent(input)); }

int reportWritten(const std::string& output, std::optional<size_t> byteCount = {}) {
    logLine("OK: {}{}", lastPathComponent(output), byteCount ? fmt::format(" ({} bytes)", *byteCount) : "");
    return 0;
}

void printReport(const RPPPreflightReport& report) { logText("\n" + report.renderText()); }

/// The line before the last of a road that ends in a file, whichever file it writes.
void printFiles(const MediaFileCounts& files) { logLine("Files: {}", files.text()); }

/// A road that ends in a Pro Tools session, given the report to fill and what to tell on the way.
using SessionRoad = std::function<size_t(RPPPreflightReport& report, const PTXProgress& progress)>;

/// Writes the session, printing the report once, before the lines of the build and after the media stage: the build's
/// lines are held until the report, with what the build warned of, and the dump of the spec are out. A failure from
/// the media stage on comes after the report, so that what was found before it is never lost.
int writeSession(const SessionRoad& road, const PTXJob& job, RPPPreflightReport report, bool dumpsSpec) {
    bool preparesMedia = false;
    bool printed = false;
    std::optional<std::string> dump;
    std::optional<LogCapture> buildLines;
    // Once the session is built, nothing of the road changes the report or logs a line until the file is written, so
    // the report is printed beside the writing, which waits mostly for the disk; every later line waits for it.
    Beside<void> printing;
    const auto printReportFirst = [&] {
        if (printed) return;
        printed = true;
        std::string held = buildLines ? buildLines->text() : "";
        const bool built = buildLines.has_value();
        buildLines.reset();
        printReport(report);
        if (dump) logText("\n" + *dump + "\n");
        if (built) logText("Generating PTX binary...");
        if (held.ends_with('\n')) held.pop_back();
        if (!held.empty()) logText(held);
    };
    const PTXProgress progress{.willPrepareMedia = [&] { preparesMedia = true; },
                               .willBuild =
                                   [&](const PTXSessionSpec& prepared) {
                                       if (dumpsSpec)
                                           dump = ptx::write::specDump(prepared,
                                                                       "RPP→PTX " + lastPathComponent(job.input));
                                       buildLines.emplace();
                                   },
                               .willWrite =
                                   [&](size_t byteCount) {
                                       const auto print = [&, byteCount] {
                                           printReportFirst();
                                           logLine("  PTX data: {} bytes\nEncrypting...", byteCount);
                                       };
                                       try {
                                           printing = startBeside(print);
                                       } catch (const std::system_error&) {
                                           print();
                                       }
                                   }};
    try {
        const size_t byteCount = road(report, progress);
        if (printing.valid()) printing.get();
        printFiles(report.mediaFiles);
        return reportWritten(job.output, byteCount);
    } catch (const StandaloneConflictError& conflict) {
        logText(fmt::format("{}\n  {}", standaloneRefusal, shownName(conflict.conflictingFiles())));
        return 1;
    } catch (...) {
        if (printing.valid()) printing.wait();
        if (preparesMedia) printReportFirst();
        throw;
    }
}

PTXSessionSpec readAndMapProject(const PTXJob& job, RPPPreflightReport& report) {
    announce("Parsing RPP", job.input);
    // Unless some tracks may be left out, a project of more tracks than a session holds is refused before it is read.
    const TrackDataOptions& options = job.trackData;
    const bool mayLeaveOut = options.skipHiddenTracks || options.skipInactiveTracks || options.skipMutedTracks;
    rpp::read::RPPProject project =
        readProject(job.input, mayLeaveOut ? std::nullopt : std::optional(mostSessionTracks));
    logLine("  {} tracks, SR={}", project.tracks.size(), project.sampleRate);
    logText("Building PTX session spec...");
    return mapProject(std::move(project), job, report);
}

int runRPPToPTX(Arguments arguments) {
    logText("RPP→PTX: start");
    const PTXJob job = parsePTXJob(arguments);
    RPPPreflightReport report;
    PTXSessionSpec spec = readAndMapProject(job, report);
    logLine("  {} tracks, {} pool files", spec.tracks.size(), spec.poolFiles.size());
    const SessionRoad road = [&](RPPPreflightReport& filled, const PTXProgress& progress) {
        return writePTXFromSpec(std::move(spec), job, filled, progress);
    };
    return writeSession(road, job, std::move(report), arguments.has("--debug-dump-spec"));
}

}  // namespace

int runConvertCommand(Arguments arguments) {
    if (arguments.size() < 2) {
        logText(fmt::format("{}\n\n{}", usageLine, flagsText));
        return 1;
    }
    const std::string extension = lowercaseExtension(arguments[0]);
    if (extension != "ptx" && extension != "rpp" && extension != "drp")
        throw Error("Input must be a .ptx, .rpp or .drp file");
    // Every value reads before the road begins, whichever road it is for.
    std::span<const CommandFlag> flags = convertFromDRPFlags;
    if (extension == "ptx") flags = convertFromPTXFlags;
    if (extension == "rpp") flags = convertFromRPPFlags;
    warnOfArgumentsNotTaken(arguments, fmt::format("--convert from a .{}", extension), 2, flags, convertFlags);
    parseRPPJob(arguments);
    if (extension == "rpp") return runRPPToPTX(arguments);

    announce("Converting", arguments[0]);
    RPPResult result;
    if (extension == "ptx") {
        result = convertPTXToRPP(parseRPPJob(arguments));
    } else {
        const bool expands = arguments.has("--expandAllChannels") || Settings().flag(expandAllChannelsSetting) == true;
        result = convertDRPToRPP(plainRPPJob(arguments), expands);
    }
    logWarningSection(result.warnings);
    logLine("Written: {}, {}, {}, {}", counted(result.trackCount, "track"), counted(result.itemCount, "item"),
            counted(result.fadeCount, "fade"), counted(result.automationLaneCount, "automation lane"));
    printFiles(result.files);
    return reportWritten(arguments[1]);
}

std::string_view convertFlagsText() { return flagsText; }

int runExportZel(Arguments arguments) {
    warnOfArgumentsNotTaken(arguments, "--export-zel", 2, exportZelFlags);
    ZelExportJob job{.input = arguments[0], .output = arguments[1]};
    const bool fromPTX = lowercaseExtension(job.input) == "ptx";
    const auto willRead = [&] {
        announce(fromPTX ? "PTX→Zel" : "RPP→Zel", job.input);
        // Only a session takes an audio folder, so the flag is read once the input is known to be one.
        if (fromPTX) job.audioDir = flagValue(arguments, "--audioDir");
    };
    const ZelExportProgress progress{.willRead = willRead,
                                     .readingProgress = printIndented,
                                     .mapped = printReport,
                                     .sessionRead = logWarningSection};
    return reportWritten(job.output, exportZel(job, progress));
}

int runImportZel(Arguments arguments) {
    warnOfArgumentsNotTaken(arguments, "--import-zel", 2, importZelFlags);
    const PTXJob ptxJob = parsePTXJob(arguments);
    const std::string extension = lowercaseExtension(arguments[1]);
    // A session of more tracks than a Pro Tools session holds is refused without its tracks being kept.
    ZelSerialization::Document document =
        readZelDocument(arguments[0], extension == "ptx" ? std::optional(mostSessionTracks) : std::nullopt);
    if (const auto given = flagValue(arguments, "--audioDir")) document.audioDir = given;

    if (extension == "ptx") {
        announce("Zel→PTX", arguments[0]);
        const SessionRoad road = [&](RPPPreflightReport& report, const PTXProgress& progress) {
            return writePTXFromZel(std::move(document), ptxJob, report, progress);
        };
        return writeSession(road, ptxJob, {}, false);
    }
    if (extension != "rpp") throw Error("--import-zel output must be a .rpp or .ptx file");
    // These are for a Pro Tools session only: a REAPER project is written from the file as it is, and links its media.
    for (const std::string_view flag : {"--no-standalone", "--copyVideo", "--options", "--relinkMap"}) {
        if (arguments.has(flag)) logWarning("--import-zel to a .rpp does not take \"{}\"; it is ignored", flag);
    }
    announce("Zel→RPP", arguments[0]);
    const RPPJob job = plainRPPJob(arguments);
    const RPPResult result = writeRPPFromZel(std::move(document), job);
    logWarningSection(result.warnings);
    printFiles(result.files);
    return reportWritten(job.output);
}

}  // namespace quorvel
