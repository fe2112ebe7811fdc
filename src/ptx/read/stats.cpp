/*
 * Boils a session down to the figures of its summary in one pass over the tracks and one over the
 * video clips. Plain totals add up as the loops run, while files and fades go through sets, so
 * that one used by several clips counts once. The sets of names hold views into the session, which
 * must stay unchanged until the counting ends.
 */
#include "ptx/read/stats.hpp"

#include <unordered_set>

#include "support/numbers.hpp"
#include "timing/samples.hpp"
#include "timing/timecode.hpp"

namespace quorvel::ptx::read {
namespace {

// An envelope takes precedence over the constant gain: three breakpoints count 3 whatever gainDB
// says. Without breakpoints, -6 dB counts 1, and 0 dB or no gain counts 0.
int64_t gainPointCount(const ZelNestedClip& clip) {
    if (clip.gainBreakpoints && !clip.gainBreakpoints->empty()) return std::ssize(*clip.gainBreakpoints);
    return clip.gainDB.value_or(0) != 0 ? 1 : 0;
}

void countTracks(const std::vector<ZelTrack>& tracks, PTXStats& stats) {
    std::unordered_set<std::string_view> files;
    // Both clips of a crossfade hold it.
    std::unordered_set<int64_t> fades;
    for (const ZelTrack& track : tracks) {
        if (track.kind == ZelTrackKind::video) ++stats.videoTrackCount;
        if (track.extras->volume) stats.automationPointCount += std::ssize(*track.extras->volume);
        stats.clipCount += std::ssize(track.clips);
        for (const ZelNestedClip& clip : track.clips) {
            if (clip.sourceFile && !clip.sourceFile->empty()) files.insert(*clip.sourceFile);
            // A fade with sourceIndex 4 on two neighbouring clips is inserted twice and counts
            // once.
            for (const ZelFade& fade : clip.fades) fades.insert(fade.sourceIndex);
            stats.clipGainCount += gainPointCount(clip);
        }
    }
    stats.trackCount = std::ssize(tracks);
    stats.audioFileCount = std::ssize(files);
    stats.fadeCount = std::ssize(fades);
}

}  // namespace

PTXStats computePTXStats(const ZelSession& session) {
    PTXStats stats{.sampleRate = session.sampleRate,
                   .bitDepth = session.bitDepth,
                   .ptProduct = session.ptProduct,
                   .ptVersion = session.ptVersion,
                   .ptPlatform = session.ptPlatform};
    if (session.frameRate) stats.frameRate = session.frameRate->label();
    if (session.startTcSeconds) {
        // The default rate serves only to spell the start time; the summary's own frameRate stays
        // empty when the session has none.
        const ZelFrameRate rate = session.frameRate.value_or(ZelFrameRate{});
        // Seconds become whole frames before they become a timecode: at a nominal 25 frames per
        // second, 3600 s are frame 90000.
        stats.sessionStartTC = timecodeFromFramesUnwrapped(
            saturatingRound(framesOfSeconds(*session.startTcSeconds, rate.nominalFramesPerSecond())), rate);
    }
    countTracks(session.tracks, stats);

    std::unordered_set<std::string_view> videoFiles;
    for (const ZelVideoClip& clip : session.videoClips) videoFiles.insert(clip.sourceFile);
    stats.videoClipCount = std::ssize(session.videoClips);
    stats.videoFileCount = std::ssize(videoFiles);
    return stats;
}

}  // namespace quorvel::ptx::read
