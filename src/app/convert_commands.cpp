#include "app/commands.hpp"
#include "app/convert_flags.hpp"
#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "model/bridge.hpp"
#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "ptx/write/spec_dump.hpp"
#include "rpp/map/session.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

constexpr std::string_view usage = R"(Usage: Quorvel --convert <input> <output> [flags] [--options '{"key":bool,...}']

Directions:
  input.ptx output.rpp    PT → Reaper conversion
  input.rpp output.ptx    Reaper → PT conversion (reverse)

Flags (PTX→RPP only):
  --mediaDir <path>      Output dir for merged/poly audio (default: same as output.rpp)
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

/// Writes the session, printing the report once, before the lines of the build and after the media stage: the build's
/// lines are held until the report, with what the build warned of, and the dump of the spec are out. A failure from
/// the media stage on comes after the report, so that what was found before it is never lost.
int writeSession(PTXSessionSpec spec, const PTXJob& job, RPPPreflightReport report, bool dumpsSpec) {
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
        return reportWritten(job.output, writePTXFromSpec(std::move(spec), job, report, progress));
    } catch (const StandaloneConflictError& conflict) {
        logToStandardError(fmt::format("{}\n  {}", standaloneRefusal, conflict.conflictingFiles()));
        return 1;
    } catch (...) {
        if (preparesMedia) printReportFirst();
        throw;
    }
}

PTXSessionSpec readAndMapProject(const PTXJob& job, RPPPreflightReport& report) {
    announce("Parsing RPP", job.input);
    const rpp::read::RPPProject project = readProject(job.input);
    logLine("  {} tracks, SR={}", project.tracks.size(), project.sampleRate);
    logText("Building PTX session spec...");
    return mapProject(project, job, report);
}

/// What an interchange file holds, counted as the report counts a mapped project.
void countSession(const ZelSession& session, RPPPreflightReport& report) {
    report.trackCount = std::ssize(session.tracks);
    report.markerCount = std::ssize(session.markers);
    report.busCount = std::ssize(session.buses);
    for (const ZelTrack& track : session.tracks) {
        report.clipCount += std::ssize(track.clips);
        report.sendCount += std::ssize(track.sends);
        for (const ZelNestedClip& clip : track.clips) report.fadeCount += std::ssize(clip.fades);
    }
}

int runRPPToPTX(Arguments arguments) {
    logText("RPP→PTX: start");
    const PTXJob job = parsePTXJob(arguments);
    RPPPreflightReport report;
    PTXSessionSpec spec = readAndMapProject(job, report);
    logLine("  {} tracks, {} pool files", spec.tracks.size(), spec.poolFiles.size());
    return writeSession(std::move(spec), job, std::move(report), arguments.has("--debug-dump-spec"));
}

std::string exportedText(Arguments arguments) {
    const std::string& input = arguments[0];
    const std::string extension = lowercaseExtension(input);
    if (extension != "ptx" && extension != "rpp") throw Error("--export-zel input must be a .ptx or .rpp file");
    refuseToReplaceInput(input, arguments[1]);
    refuseOutputOfAnotherKind(arguments[1], "zel");
    if (extension == "ptx") {
        announce("PTX→Zel", input);
        return ZelSerialization::encode(ptx::read::importPTXSession(input, {}, printIndented),
                                        flagValue(arguments, "--audioDir").value_or(audioFilesFolder(input)));
    }
    announce("RPP→Zel", input);
    RPPPreflightReport report;
    const ZelPooledSession session = rpp::map::makeSession(readProject(input), folderOf(input), {}, report);
    printReport(report);
    return ZelSerialization::encode(session);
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
    const std::string text = exportedText(arguments);
    writeOutputFile(arguments[1], text);
    return reportWritten(arguments[1], text.size());
}

int runImportZel(Arguments arguments) {
    warnOfArgumentsNotTaken(arguments, "--import-zel", 2, importZelFlags);
    const PTXJob ptxJob = parsePTXJob(arguments);
    ZelSerialization::Document document = ZelSerialization::decode(readTextFile(arguments[0]));
    ZelSession& session = document.session;
    std::optional<std::string>& audioDir = document.audioDir;
    if (session.sampleRate < 1)
        throw Error(fmt::format("The session's sample rate ({}) is not valid", session.sampleRate));
    if (const auto given = flagValue(arguments, "--audioDir")) audioDir = given;

    const std::string extension = lowercaseExtension(arguments[1]);
    if (extension == "ptx") {
        announce("Zel→PTX", arguments[0]);
        RPPPreflightReport report;
        ZelPooledSession pooled = reportingWarnings(report, [&] { return inPooledForm(std::move(session), audioDir); });
        countSession(pooled, report);
        reportPluginsLeftBehind(pooled, report);
        PTXSessionSpec spec = makePTXSessionSpec(pooled);
        refuseClipsWithoutFile(spec);
        return writeSession(std::move(spec), ptxJob, std::move(report), false);
    }
    if (extension != "rpp") throw Error("--import-zel output must be a .rpp or .ptx file");
    announce("Zel→RPP", arguments[0]);
    RPPJob job = plainRPPJob(arguments);
    job.audioDir = audioDir;
    logWarningSection(writeRPP(inFlatForm(std::move(session)), job).warnings);
    return reportWritten(job.output);
}

}  // namespace quorvel
