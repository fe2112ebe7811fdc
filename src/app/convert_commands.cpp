#include "app/commands.hpp"
#include "app/convert_flags.hpp"
#include "convert/interchange.hpp"
#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "ptx/write/spec_dump.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

constexpr std::string_view usage = R"(Usage: Quorvel --convert <input> <output> [flags] [--options '{"key":bool,...}']

Directions:
  input.ptx output.rpp    PT → Reaper conversion
  input.rpp output.ptx    Reaper → PT conversion (reverse)

Flags (PTX→RPP only):
  --mediaDir <path>      Folder for copied, merged and poly audio (default: Media/ beside output.rpp)
  --copyAllAudio         Copy all session audio files to Media/
  --copyVideo            Copy video files into <out>/Video Files/
                         (default: symlink, fast & space-efficient)

Options JSON keys (all default true):
  clipsAndMedia, clipGain, clipMute, fadeSettings,
  mainVolumeAutomation, mainPanAutomation, mainMuteAutomation, mainRoutingAssignments,
  sendVolumeAutomation, sendPanAutomation, sendMuteAutomation, sendRoutingAssignments,
  clipColors, trackColors, trackNotes, soloState, soloSafe,
  playlists, trackMarkers, tempoMapAndTimeSignature, routingFolderNesting

.zel (serialized hub model):
  --export-zel <in.ptx|in.rpp> <out.zel> [--audioDir <path>]
  --import-zel <in.zel> <out.rpp|out.ptx> [--audioDir <path>] [--no-standalone] [--copyVideo])";

constexpr std::string_view standaloneRefusal =
    "ERROR: Make-Standalone output folder is the same as the source RPP's Audio Files folder — the bundle would not "
    "actually copy your media. Choose a different output directory for the .ptx, or pass --no-standalone to leave "
    "originals in place.";

/// What each command takes behind its operands, in either direction.
constexpr CommandFlag convertFlags[] = {
    {"--mediaDir", true},   {"--copyAllAudio"},         {"--copyVideo"},         {"--routingMode", true},
    {"--options", true},    {"--audioDir", true},       {"--relinkMap", true},   {"--spot-tracks", true},
    {"--spot-range", true}, {"--spot-at-cursor", true}, {"--expandAllChannels"}, {"--no-standalone"},
    {"--debug-dump-spec"},
};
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
    const auto printReportFirst = [&] {
        if (printed) return;
        printed = true;
        std::string held = buildLines ? buildLines->text() : "";
        const bool built = buildLines.has_value();
        buildLines.reset();
        printReport(report);
        if (dump) logLine("\n{}\n", *dump);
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
                                       printReportFirst();
                                       logLine("  PTX data: {} bytes\nEncrypting...", byteCount);
                                   }};
    try {
        return reportWritten(job.output, road(report, progress));
    } catch (const StandaloneConflictError& conflict) {
        logText(fmt::format("{}\n  {}", standaloneRefusal, conflict.conflictingFiles()));
        return 1;
    } catch (...) {
        if (preparesMedia) printReportFirst();
        throw;
    }
}

PTXSessionSpec readAndMapProject(const PTXJob& job, RPPPreflightReport& report) {
    announce("Parsing RPP", job.input);
    rpp::read::RPPProject project = readProject(job.input);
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
        logText(usage);
        return 1;
    }
    const std::string extension = lowercaseExtension(arguments[0]);
    if (extension != "ptx" && extension != "rpp" && extension != "drp")
        throw Error("Input must be a .ptx or .rpp file");
    // Every value reads before the road begins, whichever road it is for.
    warnOfArgumentsNotTaken(arguments, "--convert", 2, convertFlags);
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
    return reportWritten(arguments[1]);
}

int runExportZel(Arguments arguments) {
    warnOfArgumentsNotTaken(arguments, "--export-zel", 2, exportZelFlags);
    ZelExportJob job{.input = arguments[0], .output = arguments[1]};
    const bool fromPTX = lowercaseExtension(job.input) == "ptx";
    const auto willRead = [&] {
        announce(fromPTX ? "PTX→Zel" : "RPP→Zel", job.input);
        // Only a session takes an audio folder, so the flag is read once the input is known to be one.
        if (fromPTX) job.audioDir = flagValue(arguments, "--audioDir");
    };
    const ZelExportProgress progress{.willRead = willRead, .readingProgress = printIndented, .mapped = printReport};
    return reportWritten(job.output, exportZel(job, progress));
}

int runImportZel(Arguments arguments) {
    warnOfArgumentsNotTaken(arguments, "--import-zel", 2, importZelFlags);
    const PTXJob ptxJob = parsePTXJob(arguments);
    ZelSerialization::Document document = readZelDocument(arguments[0]);
    if (const auto given = flagValue(arguments, "--audioDir")) document.audioDir = given;

    const std::string extension = lowercaseExtension(arguments[1]);
    if (extension == "ptx") {
        announce("Zel→PTX", arguments[0]);
        const SessionRoad road = [&](RPPPreflightReport& report, const PTXProgress& progress) {
            return writePTXFromZel(std::move(document), ptxJob, report, progress);
        };
        return writeSession(road, ptxJob, {}, false);
    }
    if (extension != "rpp") throw Error("--import-zel output must be a .rpp or .ptx file");
    announce("Zel→RPP", arguments[0]);
    const RPPJob job = plainRPPJob(arguments);
    logWarningSection(writeRPPFromZel(std::move(document), job).warnings);
    return reportWritten(job.output);
}

}  // namespace quorvel
