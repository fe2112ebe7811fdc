/*
 * Turns a JSON build input into a session file through one chain: the record becomes track inputs,
 * those become a session spec, and the spec becomes an image that is scrambled and written. One
 * report travels along and gathers the warnings of both the mapping and the builder, so it is
 * printed only after the build. The spec is summarised before that, since the build consumes it.
 */
#include <fmt/core.h>

#include "convert/session_files.hpp"
#include "convert/writer_warnings.hpp"
#include "platform/files.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/spot_inputs.hpp"
#include "ptx/write/session_builder.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

// An absent lane and an empty one both count as 0, so the summary does not tell them apart.
size_t pointCount(const SpecLane& lane) { return lane ? lane->size() : 0; }

std::string_view fadeKind(PTXFadeType type) {
    switch (type) {
        case PTXFadeType::in: return "in";
        case PTXFadeType::out: return "out";
        case PTXFadeType::crossfade: return "crossfade";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

void printSummary(const PTXSessionSpec& spec) {
    logLine("Thin spec: {} tracks, {} buses, {} pool files", spec.tracks.size(), spec.buses.size(),
            spec.poolFiles.size());
    for (const PTXTrackSpec& track : spec.tracks) {
        logLine("  • {}  fmt={}  clips={}  output={}  vol={} pan={} mute={}{}", track.name, track.format,
                track.clips.size(), track.commonExtras->output.value_or("(none)"), pointCount(track.volume),
                pointCount(track.pan), pointCount(track.mute), track.surroundPan ? " surroundPan=YES" : "");
        for (const PTXClipSpec& clip : track.clips) {
            // Clips without fades get no line of their own; they show only in the track's clip
            // count.
            if (clip.fades.empty()) continue;
            std::vector<std::string> fades;
            for (const PTXFadeSpec& fade : clip.fades)
                fades.push_back(fmt::format("{}:shape={}", fadeKind(fade.type), fade.shape));
            logLine("      clip '{}' fades: {}", clip.name.value_or(""), joined(fades, ", "));
        }
    }
    logText("");
}

}  // namespace

void spotBuild(const std::string& inputPath, const std::string& outputPath) {
    try {
        refuseOutputOfAnotherKind(outputPath, "ptx");
        const auto input = readRecord<BuildInputDTO>(readTextFile(inputPath));
        const int64_t sampleRate = input.sampleRate.value_or(defaultSampleRate);
        std::vector<RPPToSpotSpec::SpotTrackInput> tracks;
        RPPPreflightReport report;
        for (const TrackInputDTO& track : input.tracks) {
            tracks.push_back({track.targetName, track.trackChunk, track.itemChunks, track.nchanHint.value_or(2)});
            // This reference holds only until the next `push_back`, so it must not outlive the
            // iteration.
            RPPToSpotSpec::SpotTrackInput& made = tracks.back();
            // As a spot leaves them out, before the mapping would split the track.
            if (const auto midi = std::erase_if(made.itemChunks, isMIDIItem); midi > 0) {
                // One warning per track carries the count: of five items with two MIDI, three stay
                // and the warning counts two.
                report.addWarning("Item skipped", {.track = SharedText(made.targetName)},
                                  skippedItemsWarning(static_cast<int64_t>(midi), "MIDI"));
            }
        }

        PTXSessionSpec spec = RPPToSpotSpec::makeThinSpec(tracks, sampleRate, report);
        // Must be the rate that the mapping was given above.
        spec.sampleRate = sampleRate;
        spec.frameRate = input.frameRate.value_or("24");
        spec.sessionStart = input.sessionStartFrames.value_or(0);
        printSummary(spec);

        // Made absolute first, so that a bare file name also has a parent folder to hand to the
        // builder.
        const std::string output = absolutePath(outputPath);
        const ptx::write::BuiltSession built = reportingWarnings(
            report, [&] { return ptx::write::PTXSessionBuilder::build(std::move(spec), parentPath(output), output); });
        logText(report.renderText());
        // The seed comes from the same build as the image.
        const Bytes data = ptx::write::xorScramble(built.image, built.seed);
        writeOutputFile(output, data);
        logLine("OK: {} ({} bytes)", lastPathComponent(output), data.size());
    } catch (const std::exception& error) {
        // The exception ends here, so a caller learns of the failure only from this line.
        logLine("ERROR: {}", error.what());
    }
}

}  // namespace quorvel::ptsl::spot::SpotMode
