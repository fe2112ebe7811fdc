/*
 * Warns of audio and MIDI clips that others cover, taking each playlist of a track by itself.
 * Audio clips are sorted by channel and start, and each is measured against the next one to start
 * after it, with one warning per clip that loses something. MIDI positions are first turned from
 * ticks into seconds, then the covered clips of a playlist are gathered into a single warning. The
 * session is only read; the results go into the report.
 */
#include "model/covered_clips.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <numeric>

#include "support/numbers.hpp"
#include "support/text.hpp"
#include "timing/tempo.hpp"

namespace quorvel {
namespace {

bool isCrossfade(const ZelFade& fade) { return fade.direction == fadeDirection::crossfade; }

/// Whether a crossfade of either clip reaches into the stretch where the later one starts within the earlier.
bool crossfadeJoins(const ZelNestedClip& earlier, const ZelNestedClip& later) {
    // Both bounds count: if the earlier clip ends at 1000 and the later starts at 900, a crossfade
    // from 850 that lasts 50 just reaches the stretch.
    const auto reaches = [&](const ZelFade& fade) {
        return isCrossfade(fade) && fade.start <= earlier.end &&
               saturatingAdd(fade.start, fade.duration) >= later.start;
    };
    return std::ranges::any_of(earlier.fades, reaches) || std::ranges::any_of(later.fades, reaches);
}

/// The audio clips of one playlist, where each channel of the track plays apart.
void reportCoveredAudio(const std::vector<ZelNestedClip>& clips, const SharedText& trackName,
                        const std::string* playlist, int64_t sampleRate, RPPPreflightReport& report) {
    std::vector<const ZelNestedClip*> order;
    order.reserve(clips.size());
    for (const ZelNestedClip& clip : clips) order.push_back(&clip);
    // The search below relies on this order: the clips of a channel stand together, by start.
    // Those that name no channel sort as -1 and are compared only with each other.
    std::ranges::stable_sort(
        order, {}, [](const ZelNestedClip* clip) { return std::pair(clip->chanTargetLane.value_or(-1), clip->start); });
    const auto nameOf = [](const ZelNestedClip& clip) { return clip.name.value_or(clip.sourceFile.value_or("")); };
    const double rate = static_cast<double>(sampleRate);
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const ZelNestedClip& clip = *order[rank];
        // A muted or empty clip has nothing to lose, but it stays in the order and can still cover
        // an earlier one.
        if (clip.muted || clip.end <= clip.start) continue;
        // The next clip on the clip's channel to start after it, which ends what the session plays of it.
        size_t next = rank + 1;
        // Clips that start together do not end each other: with starts 0, 0 and 500, both of the
        // first two are measured against the third.
        while (next < order.size() && order[next]->chanTargetLane == clip.chanTargetLane &&
               order[next]->start == clip.start) {
            ++next;
        }
        if (next == order.size() || order[next]->chanTargetLane != clip.chanTargetLane) continue;
        const ZelNestedClip& later = *order[next];
        if (later.start >= clip.end) continue;
        // A crossfade excuses the overlap only if the later clip runs on past this one. If it ends
        // inside, the rest of this clip is lost whatever the fades.
        if (later.end > clip.end && crossfadeJoins(clip, later)) continue;
        // The loss counts to the clip's end, even where the later clip stops sooner. At 48000 Hz,
        // a clip from 0 to 480000 with another from 96000 to 144000 loses 8.000s from 2s on.
        report.addWarning(
            "Hidden audio", {trackName, nameOf(clip), static_cast<double>(later.start) / rate},
            fmt::format("{:.3f}s of the clip do not play from where '{}' starts{} — a Pro Tools playlist plays a "
                        "clip until the next one starts; move one of them to a track of its own",
                        static_cast<double>(clip.end - later.start) / rate, nameOf(later),
                        playlist ? fmt::format(" on the playlist '{}'", *playlist) : std::string()));
    }
}

void reportCoveredMIDI(const std::vector<ZelMIDIClip>& clips, const SharedText& trackName,
                       const TempoTimeline& timeline, int64_t sampleRate, RPPPreflightReport& report) {
    // Kept in the order of `clips`, since both are read by the same index.
    std::vector<double> starts;
    starts.reserve(clips.size());
    for (const ZelMIDIClip& clip : clips) {
        starts.push_back(static_cast<double>(timeline.ticksToSamples(clip.positionTick)) /
                         static_cast<double>(sampleRate));
    }
    reportStackedMIDIClips(report, trackName, clips, starts);
}

}  // namespace

void reportStackedMIDIClips(RPPPreflightReport& report, const SharedText& trackName,
                            const std::vector<ZelMIDIClip>& clips, const std::vector<double>& starts) {
    const auto endOf = [&](size_t index) { return saturatingAdd(clips[index].positionTick, clips[index].lengthTick); };
    const auto plays = [&](size_t index) { return !clips[index].muted && clips[index].lengthTick > 0; };
    std::vector<size_t> order(clips.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting indexes leaves `clips` and `starts` in step, and a stable sort keeps clips of equal
    // position in list order, so the one listed later counts as above.
    std::ranges::stable_sort(order, {}, [&](size_t index) { return clips[index].positionTick; });
    std::vector<std::string> hidden;
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const size_t under = order[rank];
        if (!plays(under)) continue;
        // Positions only rise from here, so the first clip at or past the end of `under` finishes
        // the search.
        for (size_t above = rank + 1; above < order.size() && clips[order[above]].positionTick < endOf(under);
             ++above) {
            // A muted or empty clip hides nothing, so the search goes on to the next.
            if (!plays(order[above])) continue;
            hidden.push_back(fmt::format("'{}' @ {:.3f}s under '{}' @ {:.3f}s", clips[under].name, starts[under],
                                         clips[order[above]].name, starts[order[above]]));
            // One entry per covered clip, naming the first clip found above it. With clips at 0 to
            // 1000, 100 to 200 and 300 to 400, only the first is listed, once, and the count is 1.
            break;
        }
    }
    if (hidden.empty()) return;
    report.addWarning(
        "Hidden MIDI", {trackName},
        fmt::format("{} MIDI item{} lie wholly or partly under others — a Pro Tools playlist plays one clip at a "
                    "time, where REAPER plays them all, so what is covered does not play; move them to tracks of "
                    "their own in Reaper: {}",
                    hidden.size(), hidden.size() == 1 ? "" : "s", joined(hidden, "; ")));
}

void reportCoveredClips(const ZelPooledSession& session, RPPPreflightReport& report) {
    const TempoTimeline timeline(session.tempoMap, session.sampleRate, session.tickOriginSample);
    for (const ZelTrack& track : session.tracks) {
        // Without a playlist name, the warning leaves that part of its text out.
        reportCoveredAudio(track.clips, track.name, nullptr, session.sampleRate, report);
        for (const ZelPlaylist& playlist : track.extras->playlists) {
            reportCoveredAudio(playlist.clips, track.name, &playlist.name, session.sampleRate, report);
        }
        reportCoveredMIDI(track.commonExtras->midiClips, track.name, timeline, session.sampleRate, report);
        for (const ZelMIDIPlaylist& playlist : track.commonExtras->midiPlaylists) {
            reportCoveredMIDI(playlist.clips, track.name, timeline, session.sampleRate, report);
        }
    }
}

}  // namespace quorvel
