/*
 * Looks at each media file of a session and lists what a conversion has to do with it: transcode,
 * resample or merge. Files are examined in parallel, and their results are then sorted into
 * entries on one thread. Mono files named after a channel are first gathered by their common name
 * and become entries only once all files are seen. The report's own methods then filter and total
 * those entries by category.
 */
#include "preflight/file_scanner.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <map>
#include <set>

#include "media/audio_info.hpp"
#include "media/probe.hpp"
#include "media/transcode.hpp"
#include "model/channel_format.hpp"
#include "model/media_types.hpp"
#include "platform/files.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

using enum PreflightFileCategoryID;

// `describe` indexes this table by the category's numeric value, so the rows must stand in the
// order of the enumeration.
constexpr PreflightFileCategory categoryTable[] = {
    {"noChannelMask", "No channel layout (≥5 channels)",
     "Multichannel WAV file without WAVEFORMATEXTENSIBLE / channel mask header. The receiving DAW may apply its "
     "default channel layout (Pro Tools = FILM order, Reaper = SMPTE order) and play channels out of position.",
     true},
    {"mergeSplitMono", "Merge split-mono",
     "Pro Tools stores multichannel sources as separate mono files (.L / .R / .C / …). The converter merges each group "
     "into one interleaved WAV per pool entry, in the audio folder beside the converted session."},
    {"polyExtract", "Stereo extraction from multichannel",
     "A Reaper clip uses a stereo pair from a multichannel Pro Tools source. The converter renders a new stereo WAV "
     "containing only the selected channels."},
    {"srResample", "Sample rate resample",
     "Source sample rate differs from the session sample rate. The converter resamples each file with ffmpeg; the "
     "result is written into the audio folder beside the .ptx, with the session's rate as a suffix such as `_sr48`."},
    {"formatTranscode", "Format transcode",
     "Pro Tools accepts only WAV / AIFF audio. The converter transcodes mp3 / flac / ogg / m4a sources to WAV via "
     "ffmpeg, with a `_pt` suffix."},
};

constexpr std::string_view transcodeExtensions[] = {"mp3", "flac", "ogg", "m4a"};

struct ScanResult {
    std::string name;
    std::optional<int64_t> sizeBytes;
    bool needsTranscode = false;
    std::optional<PTXAudioFileInfo> info;
    std::optional<ProbedAudioFormat> probed;  ///< Of a file that is transcoded, for its rate and channels.

    /// "L" for Drums.L.wav.
    std::string suffix() const { return pathExtension(fileStem(name)); }
};

// Runs on several threads at once, and touches only its own result. A file that is to be
// transcoded ends without `info`, which keeps it out of the merge and resample checks that rely on
// a header.
ScanResult scanFile(const std::string& path, bool forProTools) {
    ScanResult file{lastPathComponent(path), fileSize(path), isOneOf(lowercaseExtension(path), transcodeExtensions)};
    if (!file.needsTranscode && !isVideoPath(path)) {
        // Compressed files and videos are never read here, so a missing `info` does not by itself
        // mean that a file is damaged.
        file.info = tryReadAudioInfo(path);
        // Audio that only ffmpeg reads is transcoded as the compressed formats are.
        if (!file.info && forProTools && file.sizeBytes) {
            file.needsTranscode = AudioTranscode::isAudioForFFmpegOnly(path);
        }
    }
    // The conversion resamples what is of another rate, as the probe that the mapping made of it tells.
    if (forProTools && file.needsTranscode && file.sizeBytes) file.probed = probeAudioFormat(path);
    return file;
}

// Needs `file.info`. A file without a format tag counts as tag 0 and is named by its extension, so
// a 24-bit kick.aif gives "AIF 24-bit".
std::string formatDescription(const ScanResult& file) {
    const int64_t bits = file.info->bitDepth;
    switch (file.info->formatTag.value_or(0)) {
        case 0xFFFE: return fmt::format("WAV EXTENSIBLE {}-bit", bits);
        case 3: return fmt::format("WAV {}-bit float", bits);
        case 1: return fmt::format("WAV {}-bit PCM", bits);
        default: return fmt::format("{} {}-bit", asciiUppercased(pathExtension(file.name)), bits);
    }
}

// Expects at least one member, each with `info`. Drums.L.wav and Drums.R.wav become one entry
// "Drums" with 2 channels and the detail "(.L, .R)".
PreflightFileEntry mergeEntry(const std::string& groupKey, std::vector<ScanResult> members) {
    // The order is that of the suffix text, so C comes before L and R; the rate and format shown
    // are those of the first member after sorting.
    std::ranges::stable_sort(members, {}, &ScanResult::suffix);
    int64_t total = 0;
    for (const ScanResult& member : members) total += member.sizeBytes.value_or(0);
    const auto suffixes = mapped(members, [](const ScanResult& member) { return "." + member.suffix(); });
    // Unknown sizes added nothing to the total, so a total of 0 is given as no size.
    return {mergeSplitMono,
            groupKey,
            std::ssize(members),
            members.front().info->sampleRate,
            formatDescription(members.front()),
            "(" + joined(suffixes, ", ") + ")",
            total > 0 ? std::optional(total) : std::nullopt};
}

}  // namespace

const PreflightFileCategory& describe(PreflightFileCategoryID category) {
    return categoryTable[static_cast<size_t>(category)];
}

// The set drops repeats and puts the categories in the order of the enumeration, whatever the
// order of the entries.
std::vector<PreflightFileCategoryID> PreflightFileReport::categories() const {
    std::set<PreflightFileCategoryID> found;
    for (const PreflightFileEntry& entry : entries) found.insert(entry.category);
    return {found.begin(), found.end()};
}

std::vector<PreflightFileEntry> PreflightFileReport::entriesIn(PreflightFileCategoryID category) const {
    std::vector<PreflightFileEntry> selected = entries;
    std::erase_if(selected, [&](const PreflightFileEntry& entry) { return entry.category != category; });
    return selected;
}

// Entries of unknown size count as 0. One file may have both a transcode and a resample entry,
// each with its full size, so totals of different categories must not be added up.
int64_t PreflightFileReport::totalBytes(PreflightFileCategoryID category) const {
    int64_t total = 0;
    for (const PreflightFileEntry& entry : entries)
        total += entry.category == category ? entry.sizeBytes.value_or(0) : 0;
    return total;
}

PreflightFileReport PreflightFileScanner::scan(const std::vector<std::string>& paths, bool forProTools,
                                               int64_t sessionSampleRate) {
    std::vector<ScanResult> files(paths.size());
    // Each call writes only its own element, which needs no lock and keeps the results in the
    // order of `paths`.
    parallelFor(paths.size(), [&](size_t i) { files[i] = scanFile(paths[i], forProTools); });

    PreflightFileReport report;
    std::map<std::string, std::vector<ScanResult>> groups;
    for (const ScanResult& file : files) {
        if (forProTools && file.needsTranscode) {
            const std::string format = asciiUppercased(pathExtension(file.name));
            // Channels and rate are given as 0 here; the probed ones appear only in the resample
            // entry below.
            report.entries.push_back({formatTranscode, file.name, 0, 0, format, "→ WAV", file.sizeBytes});
            // A failed probe gives rate 0, which the next condition rejects, so `probed` is set
            // wherever it is dereferenced. With a session at 48000 Hz, an mp3 at 44100 Hz gets two
            // entries, one at 48000 Hz only the first.
            const int64_t rate = file.probed ? file.probed->sampleRate : 0;
            if (sessionSampleRate > 0 && rate > 0 && rate != sessionSampleRate) {
                report.entries.push_back({srResample, file.name, file.probed->channels, rate, format,
                                          fmt::format("→ {} Hz", sessionSampleRate), file.sizeBytes});
            }
        }
        if (!file.info) continue;
        if (file.info->channels == 1 && isChannelName(file.suffix())) {
            // The inner call drops the file extension and the outer one the channel: Drums.L.wav,
            // Drums.L, Drums.
            groups[fileStem(fileStem(file.name))].push_back(file);
        } else if (forProTools && sessionSampleRate > 0 && file.info->sampleRate != sessionSampleRate) {
            report.entries.push_back({srResample, file.name, file.info->channels, file.info->sampleRate,
                                      formatDescription(file), fmt::format("→ {} Hz", sessionSampleRate),
                                      file.sizeBytes});
        }
    }
    for (const auto& [key, members] : groups) {
        // A lone channel file has nothing to be merged with. Merge entries follow those of single
        // files, sorted by group name.
        if (members.size() >= 2) report.entries.push_back(mergeEntry(key, members));
    }
    return report;
}

}  // namespace quorvel
