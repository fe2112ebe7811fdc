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

void announce(std::string_view work, const std::string& input) { logLine("{}: {}", work, lastPathComponent(input)); }

int reportWritten(const std::string& output, std::optional<size_t> byteCount = {}) {
    logLine("OK: {}{}", lastPathComponent(output), byteCount ? fmt::format(" ({} bytes)", *byteCount) : "");
    return 0;
}

void printReport(const RPPPreflightReport& report) { logText("\n" + report.renderText()); }

int writeSession(PTXSessionSpec spec, const PTXJob& job, RPPPreflightReport report, bool dumpsSpec) {
    const PTXProgress progress{
        .willBuild =
            [&](const PTXSessionSpec& prepared) {
                if (dumpsSpec) logLine("\n{}\n", ptx::specDump(prepared, "RPP→PTX " + lastPathComponent(job.input)));
                logText("Generating PTX binary...");
            },
        .willWrite = [](size_t byteCount) { logLine("  PTX data: {} bytes\nEncrypting...", byteCount); }};
    try {
        const size_t byteCount = writePTXFromSpec(std::move(spec), job, report, progress);
        // Only now, with what the build warned of in it, may the report call the conversion clean.
        printReport(report);
        return reportWritten(job.output, byteCount);
    } catch (const StandaloneConflictError& conflict) {
        logToStandardError(fmt::format("{}\n  {}", standaloneRefusal, conflict.conflictingFiles()));
        return 1;
    }
}

PTXSessionSpec readAndMapProject(const PTXJob& job, RPPPreflightReport& report) {
    announce("Parsing RPP", job.input);
    const rpp::RPPProject project = readProject(job.input);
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
                                        arguments.value("--audioDir").value_or(audioFilesFolder(input)));
    }
    announce("RPP→Zel", input);
    RPPPreflightReport report;
    const ZelSession session = rpp::map::makeSession(readProject(input), folderOf(input), {}, report);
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
    if (extension == "rpp") return runRPPToPTX(arguments);
    if (extension != "ptx" && extension != "drp") throw Error("Input must be a .ptx or .rpp file");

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
    const std::string text = exportedText(arguments);
    writeOutputFile(arguments[1], text);
    return reportWritten(arguments[1], text.size());
}

int runImportZel(Arguments arguments) {
    ZelSerialization::Document document = ZelSerialization::decode(readTextFile(arguments[0]));
    ZelSession& session = document.session;
    std::optional<std::string>& audioDir = document.audioDir;
    if (session.sampleRate < 1)
        throw Error(fmt::format("The session's sample rate ({}) is not valid", session.sampleRate));
    if (arguments.value("--audioDir")) audioDir = arguments.value("--audioDir");

    const std::string extension = lowercaseExtension(arguments[1]);
    if (extension == "ptx") {
        announce("Zel→PTX", arguments[0]);
        RPPPreflightReport report;
        ZelSession pooled = reportingWarnings(report, [&] { return inPooledForm(std::move(session), audioDir); });
        countSession(pooled, report);
        reportPluginsLeftBehind(pooled, report);
        PTXSessionSpec spec = makePTXSessionSpec(pooled);
        return writeSession(std::move(spec), parsePTXJob(arguments), std::move(report), false);
    }
    if (extension != "rpp") throw Error("--import-zel output must be a .rpp or .ptx file");
    announce("Zel→RPP", arguments[0]);
    RPPJob job = plainRPPJob(arguments);
    job.audioDir = audioDir;
    logWarningSection(writeRPP(inFlatForm(std::move(session)), job).warnings);
    return reportWritten(job.output);
}

}  // namespace quorvel
