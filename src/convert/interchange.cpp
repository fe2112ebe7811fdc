/*
 * Turns a session or a project into interchange text, and an interchange file into what either
 * writer takes. An export picks its reader by the input's extension, encodes the result in memory
 * and only then writes it. The other way, `readZelDocument` decodes the file first;
 * `writePTXFromZel` or `writeRPPFromZel` then consumes the document, bringing its values into
 * range before moving its session into the pooled or the flat form.
 */
#include "convert/interchange.hpp"

#include <fmt/core.h>

#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "model/bridge.hpp"
#include "model/covered_clips.hpp"
#include "model/session_forms.hpp"
#include "model/value_ranges.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "ptx/read/import.hpp"
#include "rpp/map/session.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

// The extension is compared in lower case, so `Song.PTX` takes the session branch. Each refusal
// here comes before `willRead`, so a caller that hears it knows the job's names were accepted.
std::string exportedText(const ZelExportJob& job, const ZelExportProgress& progress) {
    const std::string extension = lowercaseExtension(job.input);
    if (extension != "ptx" && extension != "rpp") throw Error("--export-zel input must be a .ptx or .rpp file");
    refuseToReplaceInput(job.input, job.output);
    refuseOutputOfAnotherKind(job.output, "zel");
    if (progress.willRead) progress.willRead();
    if (extension == "ptx") {
        const ptx::read::ImportedSession imported =
            ptx::read::importPTXSessionTelling(job.input, {}, progress.readingProgress);
        if (progress.sessionRead) progress.sessionRead(imported.leftBehind);
        // The file names its audio folder by its full path, which means the same from wherever it is read.
        return ZelSerialization::encode(imported.session,
                                        job.audioDir ? absolutePath(*job.audioDir) : audioFilesFolder(job.input));
    }
    RPPPreflightReport report;
    const ZelPooledSession session = rpp::map::makeSession(readProject(job.input), folderOf(job.input), {}, report);
    if (progress.mapped) progress.mapped(report);
    return ZelSerialization::encode(session);
}

/// What an interchange file holds, counted as the report counts a mapped project.
void countSession(const ZelSession& session, RPPPreflightReport& report) {
    // These three counts are set, while clips, sends and fades below add to what the report
    // already holds.
    report.trackCount = std::ssize(session.tracks);
    report.markerCount = std::ssize(session.markers);
    report.busCount = std::ssize(session.buses);
    for (const ZelTrack& track : session.tracks) {
        report.clipCount += std::ssize(track.clips);
        report.sendCount += std::ssize(track.extras->sends);
        for (const ZelNestedClip& clip : track.clips) report.fadeCount += std::ssize(clip.fades);
    }
}

/// Enough for a piece to be read at the speed of the disk.
constexpr uint64_t zelPieceSize = uint64_t{1} << 20;

}  // namespace

size_t exportZel(const ZelExportJob& job, const ZelExportProgress& progress) {
    const std::string text = exportedText(job, progress);
    writeOutputFile(job.output, text);
    return text.size();
}

ZelSerialization::Document readZelDocument(const std::string& path, std::optional<int64_t> mostTracks) {
    const InputFile file(path);
    Bytes piece;
    uint64_t offset = 0;
    // A negative limit counts as 0. Without a limit this 0 has no effect, as the decoder is then
    // given a null pointer.
    ZelSerialization::TrackLimit limit{.most = static_cast<size_t>(std::max<int64_t>(mostTracks.value_or(0), 0))};
    ZelSerialization::Document document = ZelSerialization::decode(
        [&] {
            // The view returned lies in `piece`, so it holds only until the next call. A file of
            // 2.5 MiB comes as 1, 1 and 0.5 MiB; a call after that gives an empty view, since
            // `offset` has reached the size.
            piece.resize(std::min<uint64_t>(zelPieceSize, file.size() - offset));
            file.readExactly(offset, piece);
            offset += piece.size();
            return std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size());
        },
        mostTracks ? &limit : nullptr, releaseFreedMemory);
    refuseRateNoSessionHolds(document.session.sampleRate);
    // With a limit of 100 and 3 tracks beyond it, the error names 103.
    if (limit.beyond > 0) refuseTracksBeyond(*mostTracks + static_cast<int64_t>(limit.beyond), *mostTracks);
    return document;
}

size_t writePTXFromZel(ZelSerialization::Document document, const PTXJob& job, RPPPreflightReport& report,
                       const PTXProgress& progress) {
    const ZelPooledSession pooled = reportingWarnings(report, [&] {
        // This has to come before the pooling, which moves the session out of the document.
        for (const std::string& line : bringIntoRange(document.session)) logWarning("{}", line);
        ZelPooledSession session = inPooledForm(std::move(document.session), document.audioDir);
        for (const ZelTrack& track : session.tracks) warnOfUncarriedClipSettings(track, ClipWriter::session);
        return session;
    });
    countSession(pooled, report);
    reportCoveredClips(pooled, report);
    reportPluginsLeftBehind(pooled, report);
    PTXSessionSpec spec = makePTXSessionSpec(pooled);
    refuseClipsWithoutFile(spec);
    return writePTXFromSpec(std::move(spec), job, report, progress);
}

RPPResult writeRPPFromZel(ZelSerialization::Document document, RPPJob job) {
    // The document's folder replaces whatever the job came with.
    job.audioDir = std::move(document.audioDir);
    std::vector<std::string> outliers = bringIntoRange(document.session);
    const ZelFlatSession session = inFlatForm(std::move(document.session));
    // What the file's reading and the move to the flat form made and dropped is freed by now: its pages go back before
    // the project is planned beside the session.
    releaseFreedMemory();
    RPPResult result = writeRPP(session, job);
    // The lines about values out of range go ahead of the writer's own warnings, as they were
    // found first.
    result.warnings.insert(result.warnings.begin(), outliers.begin(), outliers.end());
    return result;
}

}  // namespace quorvel
