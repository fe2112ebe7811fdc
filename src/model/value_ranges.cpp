#include "model/value_ranges.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <type_traits>

#include "support/collections.hpp"
#include "support/error.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace quorvel {
namespace {

/// The values of one key brought inside their range: how many, and the first with where it stood.
struct Outliers {
    size_t count = 0;
    std::string first;
};

/// The lanes of a surround panner that place its inputs from one side to the other, rather than share them out.
bool isSurroundPosition(std::string_view lane) {
    constexpr std::string_view positions[] = {"frontPan",  "rearPan",  "frontRear",
                                              "frontPanR", "rearPanR", "frontRearR"};
    return isOneOf(lane, positions);
}

class RangeCheck {
public:
    /// `where` names the value's place; it is asked only for a value outside, since most sessions have none.
    template <typename Value, typename Where>
    void check(const ValueRange& range, Value& value, const Where& where) {
        if (!range.holds(static_cast<double>(value))) takeInside(range, value, where);
    }

    void checkClips(std::vector<ZelNestedClip>& clips, std::string_view track) {
        const auto where = [&] { return fmt::format("a clip of track '{}'", track); };
        for (ZelNestedClip& clip : clips) {
            check(valueRanges::clipStart, clip.start, where);
            check(valueRanges::clipEnd, clip.end, where);
            checkOrder(clip, where);
            check(valueRanges::sourceIn, clip.sourceIn, where);
            if (clip.gainDB) check(valueRanges::gain, *clip.gainDB, where);
            if (clip.gainBreakpoints) {
                for (VolumePoint& point : *clip.gainBreakpoints) check(valueRanges::clipGainPoint, point.dB, where);
            }
            const auto fadeWhere = [&] { return fmt::format("a fade of track '{}'", track); };
            for (ZelFade& fade : clip.fades) {
                check(valueRanges::fadeStart, fade.start, fadeWhere);
                check(valueRanges::fadeDuration, fade.duration, fadeWhere);
            }
            checkEdgeFades(clip, fadeWhere);
            if (!clip.extras.isMade()) continue;
            if (!clip.extras->midiNotes && !clip.extras->midiControllers && !clip.extras->midiLengthTicks) continue;
            const auto midiWhere = [&] { return fmt::format("a MIDI clip of track '{}'", track); };
            ZelClipExtras& extras = clip.extras.edit();
            if (extras.midiNotes) checkNotes(*extras.midiNotes, "midiNotes", midiWhere);
            if (extras.midiControllers) checkControllers(*extras.midiControllers, "midiControllers", midiWhere);
            if (extras.midiLengthTicks)
                check(valueRanges::midiTicks("midiLengthTicks"), *extras.midiLengthTicks, midiWhere);
        }
        checkCrossfades(clips, [&] { return fmt::format("a fade of track '{}'", track); });
    }

    /// `clips` is a list of `ZelMIDIClip`, on the heap or not.
    template <typename Clips>
    void checkMIDIClips(Clips& clips, std::string_view track) {
        const auto where = [&] { return fmt::format("a MIDI clip of track '{}'", track); };
        for (ZelMIDIClip& clip : clips) {
            check(valueRanges::midiTicks("lengthTick"), clip.lengthTick, where);
            checkNotes(clip.notes, "notes", where);
            checkControllers(clip.controllers, "controllers", where);
        }
    }

    /// A note or event before its clip's start would move every later event of a REAPER source, and a pitch, velocity
    /// or channel beyond a MIDI message's would play another note or channel in either writer, or none in one of them.
    /// `key` is the list's.
    template <typename Where>
    void checkNotes(std::vector<ZelMIDINote>& notes, std::string_view key, const Where& where) {
        for (ZelMIDINote& note : notes) {
            check(valueRanges::midiTicks(key), note.startTick, where);
            check(valueRanges::midiTicks(key), note.lengthTick, where);
            check(valueRanges::midiDataByte(key), note.pitch, where);
            check(valueRanges::midiVelocity(key), note.velocity, where);
            check(valueRanges::midiChannel(key), note.channel, where);
        }
    }

    /// A lane of another kind than both writers carry would play in one of them and not in the other: it is left out.
    template <typename Where>
    void checkControllers(std::vector<ZelMIDIController>& lanes, std::string_view key, const Where& where) {
        std::erase_if(lanes, [&](const ZelMIDIController& lane) {
            if (valueRanges::midiControllerKind.holds(static_cast<double>(lane.ctrlType))) return false;
            note(valueRanges::midiControllerKind,
                 fmt::format("of {} holds {}, a kind of controller that neither writer carries; its {} {} left out",
                             place(where), lane.ctrlType, counted(lane.breakpoints.size(), "event"),
                             isOrAre(lane.breakpoints.size())));
            return true;
        });
        for (ZelMIDIController& lane : lanes) {
            check(valueRanges::midiChannel(key), lane.channel, where);
            if (lane.ctrlType == midiControllerType::controlChange)
                check(valueRanges::controllerNumber, lane.ctrlNum, where);
            const ValueRange range = lane.ctrlType == midiControllerType::pitchBend ? valueRanges::pitchBend(key)
                                                                                    : valueRanges::midiDataByte(key);
            for (MIDIBreakpoint& point : lane.breakpoints) {
                check(valueRanges::midiTicks(key), point.tick, where);
                check(range, point.value, where);
            }
        }
    }

    /// A fade at an edge of its clip lasts no longer than the clip, and a clip's fade-in and fade-out neither overlap
    /// nor touch, which a session cannot hold: they are taken to end a sample short of where they meet.
    template <typename Where>
    void checkEdgeFades(ZelNestedClip& clip, const Where& where) {
        const int64_t length = clip.end - clip.start;
        ZelFade* in = nullptr;
        ZelFade* out = nullptr;
        for (ZelFade& fade : clip.fades) {
            if (fade.direction == fadeDirection::in) {
                in = &fade;
            } else if (fade.direction == fadeDirection::out) {
                out = &fade;
            } else {
                continue;
            }
            if (fade.duration <= length) continue;
            note(valueRanges::fadeDuration,
                 fmt::format("of {} holds {}, which is longer than its clip; it is taken as {}", place(where),
                             fade.duration, length));
            fade.duration = length;
        }
        if (in == nullptr || out == nullptr || in->duration == 0 || out->duration == 0 ||
            in->duration + out->duration < length) {
            return;
        }
        const int64_t meet = (length - out->duration + in->duration) / 2;
        const int64_t inTaken = std::max<int64_t>(1, meet - 1);
        // A clip of a sample or two has no room for both, a sample apart: it keeps its fade-in.
        const int64_t outTaken = std::min(std::max<int64_t>(1, length - meet - 1), length - inTaken - 1);
        note(valueRanges::fadeDuration,
             fmt::format("of {} holds {} and {}, which meet in their clip of {}; they are taken as {} and {}",
                         place(where), in->duration, out->duration, length, inTaken,
                         outTaken > 0 ? std::to_string(outTaken) : std::string("none")));
        in->duration = inTaken;
        out->duration = outTaken;
        if (outTaken <= 0) clip.fades.eraseIf([&](const ZelFade& fade) { return &fade == out; });
    }

    /// A crossfade lies within the clips that it joins: the one that holds it and its neighbours on its playlist and
    /// channel, the clip before it and the one after it, where they meet or overlap it. A session cannot hold one that
    /// reaches past them, where the audio of neither plays; it is taken to start and end with them.
    template <typename Where>
    void checkCrossfades(std::vector<ZelNestedClip>& clips, const Where& where) {
        const auto isCrossfade = [](const ZelFade& fade) { return fade.direction == fadeDirection::crossfade; };
        const auto holdsCrossfade = [&](const ZelNestedClip& clip) {
            return std::ranges::any_of(clip.fades, isCrossfade);
        };
        if (std::ranges::none_of(clips, holdsCrossfade)) return;
        const auto laneOf = [](const ZelNestedClip& clip) {
            return std::pair(clip.playlistName ? std::string_view(*clip.playlistName) : std::string_view(),
                             clip.chanTargetLane.value_or(-1));
        };
        std::vector<ZelNestedClip*> order;
        order.reserve(clips.size());
        for (ZelNestedClip& clip : clips) order.push_back(&clip);
        std::ranges::stable_sort(order, {},
                                 [&](const ZelNestedClip* clip) { return std::tuple(laneOf(*clip), clip->start); });
        for (size_t rank = 0; rank < order.size(); ++rank) {
            ZelNestedClip& clip = *order[rank];
            if (!holdsCrossfade(clip)) continue;
            int64_t from = clip.start;
            int64_t to = clip.end;
            // The nearest clip on each side that starts elsewhere; those that start with this one lie with it.
            for (size_t before = rank; before-- > 0;) {
                const ZelNestedClip& other = *order[before];
                if (laneOf(other) != laneOf(clip)) break;
                if (other.start == clip.start) continue;
                if (other.end >= clip.start) {
                    from = std::min(from, other.start);
                    to = std::max(to, other.end);
                }
                break;
            }
            const ZelNestedClip* next = nullptr;
            for (size_t after = rank + 1; after < order.size(); ++after) {
                const ZelNestedClip& other = *order[after];
                if (laneOf(other) != laneOf(clip)) break;
                if (other.start == clip.start) continue;
                if (other.start <= clip.end) {
                    to = std::max(to, other.end);
                    next = &other;
                }
                break;
            }
            const auto startAt = [&](ZelFade& fade, int64_t start, std::string_view before) {
                note(valueRanges::fadeStart, fmt::format("of {} holds {}, which lies before {}; it is taken as {}",
                                                         place(where), fade.start, before, start));
                fade.duration = std::max<int64_t>(saturatingSubtract(fade.duration, start - fade.start), 0);
                fade.start = start;
            };
            for (ZelFade& fade : clip.fades) {
                if (!isCrossfade(fade)) continue;
                if (fade.start < from) startAt(fade, from, "the clips that the crossfade joins");
                // The clip that it fades into, which starts within it, plays its file there: before the file's start,
                // that clip would be moved to start with the crossfade, and play all of its file that much early.
                const ZelNestedClip* into = &clip;
                if (clip.start < fade.start && next) into = next;
                const int64_t fileStart = saturatingSubtract(into->start, into->sourceIn);
                if (fade.start < into->start && into->start <= saturatingAdd(fade.start, fade.duration) &&
                    fade.start < fileStart) {
                    startAt(fade, fileStart, "the file of the clip that the crossfade fades into starts");
                }
                const int64_t most = std::max<int64_t>(to - fade.start, 0);
                if (fade.duration <= most) continue;
                note(valueRanges::fadeDuration,
                     fmt::format("of {} holds {}, which reaches past the clips that the crossfade joins; it is "
                                 "taken as {}",
                                 place(where), fade.duration, most));
                fade.duration = most;
            }
        }
    }

    /// A clip that ends before it starts plays nothing; it is taken to end where it starts.
    template <typename Where>
    void checkOrder(ZelNestedClip& clip, const Where& where) {
        if (clip.end >= clip.start) return;
        note(valueRanges::clipEnd, fmt::format("of {} holds {}, which lies before its start; it is taken as {}",
                                               place(where), clip.end, clip.start));
        clip.end = clip.start;
    }

    void checkTrack(ZelTrack& track) {
        checkClips(track.clips, track.name);
        const auto where = [&] { return fmt::format("track '{}'", track.name); };
        if (track.commonExtras.isMade()) {
            ZelTrackCommonExtras& common = track.commonExtras.edit();
            if (common.panStaticL) check(valueRanges::staticPan, *common.panStaticL, where);
            if (common.panStaticR) check(valueRanges::staticPanRight, *common.panStaticR, where);
            checkMIDIClips(common.midiClips, track.name);
            for (ZelMIDIPlaylist& playlist : common.midiPlaylists) checkMIDIClips(playlist.clips, track.name);
        }
        if (!track.extras.isMade()) return;
        ZelTrackExtras& extras = track.extras.edit();
        for (ZelPlaylist& playlist : extras.playlists) checkClips(playlist.clips, track.name);
        checkVolume(extras.volume, where);
        checkPan(extras.pan, extras.panR, where);
        for (ZelSurroundPan& panner : extras.surroundPan) checkSurround(panner, where);
        const auto sendWhere = [&] { return fmt::format("a send of track '{}'", track.name); };
        for (ZelSend& send : extras.sends) {
            checkVolume(send.volume, sendWhere);
            checkPan(send.pan, send.panR, sendWhere);
            if (send.surround) checkSurround(*send.surround, sendWhere);
        }
        checkSendSlots(extras.sends, sendWhere);
    }

    /// Each send of a track takes a slot of its own, which a session would otherwise leave it out for: one without a
    /// slot, with one outside the ten or with one that a send before it took, takes the first that is free.
    template <typename Where>
    void checkSendSlots(HeapList<ZelSend>& sends, const Where& where) {
        std::array<bool, sendSlotCount> taken{};
        std::vector<ZelSend*> unplaced;
        for (ZelSend& send : sends) {
            const int64_t slot = send.slot.value_or(-1);
            if (valueRanges::sendSlot.holds(static_cast<double>(slot)) && !taken.at(static_cast<size_t>(slot))) {
                taken.at(static_cast<size_t>(slot)) = true;
            } else {
                unplaced.push_back(&send);
            }
        }
        for (ZelSend* send : unplaced) {
            const auto free = std::ranges::find(taken, false);
            const std::string held = send->slot ? fmt::format("holds {}", *send->slot) : "holds none";
            if (free == taken.end()) {
                note(valueRanges::sendSlot, fmt::format("of {} {}, and every slot of the track is taken; a session "
                                                        "leaves the send out",
                                                        place(where), held));
                continue;
            }
            *free = true;
            send->slot = std::distance(taken.begin(), free);
            note(valueRanges::sendSlot, fmt::format("of {} {}, which no session can hold; it is taken as {}",
                                                    place(where), held, *send->slot));
        }
    }

    /// A surround panner's positions lie from -100 to 100 and its shares from 0 to 100 per cent; its LFE is a gain,
    /// which each writer holds to what its lane takes.
    template <typename Where>
    void checkSurround(ZelSurroundPan& panner, const Where& where) {
        forEachSurroundLane(
            [&](std::string_view name, auto& lane) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(lane)>, Lane<SurroundPoint>>) {
                    if (!lane) return;
                    const ValueRange range =
                        isSurroundPosition(name) ? ValueRange{name, -100, 100, 0} : ValueRange{name, 0, 100, 0};
                    for (SurroundPoint& point : *lane) check(range, point.value, where);
                }
            },
            panner);
    }

    template <typename Where>
    void checkPan(Lane<PanPoint>& left, Lane<PanPoint>& right, const Where& where) {
        if (left) {
            for (PanPoint& point : *left) check(valueRanges::pan, point.pan, where);
        }
        if (right) {
            for (PanPoint& point : *right) check(valueRanges::panRight, point.pan, where);
        }
    }

    template <typename Where>
    void checkVolume(Lane<VolumePoint>& lane, const Where& where) {
        if (!lane) return;
        for (VolumePoint& point : *lane) {
            check(valueRanges::lanePosition, point.pos, where);
            check(valueRanges::laneGain, point.dB, where);
        }
    }

    /// Takes in what another found in what follows what this looked at.
    void add(RangeCheck&& later) {
        for (auto& [key, found] : later.outliers_) {
            Outliers& outliers = outliers_[key];
            if (outliers.count == 0) outliers.first = std::move(found.first);
            outliers.count += found.count;
        }
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> found;
        for (const auto& [key, outliers] : outliers_) {
            const std::string more = outliers.count > 1
                                         ? fmt::format(" ({} more of that key are taken in too)", outliers.count - 1)
                                         : std::string();
            found.push_back(fmt::format("The key \"{}\" {}{}.", key, outliers.first, more));
        }
        return found;
    }

private:
    /// A text as it stands, or what a function of none gives.
    template <typename Where>
    static std::string place(const Where& where) {
        if constexpr (std::is_invocable_v<const Where&>) {
            return where();
        } else {
            return std::string(where);
        }
    }

    template <typename Value, typename Where>
    void takeInside(const ValueRange& range, Value& value, const Where& where) {
        const auto taken = static_cast<Value>(range.nearest(static_cast<double>(value)));
        note(range,
             fmt::format("of {} holds {}, which no session can hold; it is taken as {}", place(where), value, taken));
        value = taken;
    }

    void note(const ValueRange& range, std::string where) {
        Outliers& outliers = outliers_[std::string(range.key)];
        if (outliers.count++ == 0) outliers.first = std::move(where);
    }

    std::map<std::string, Outliers> outliers_;
};

/// A value that neither writer can write in its place, nor bring in without changing what the session means; the
/// refusal quotes it as its file gave it, where that is known.
void refuseOutside(const ValueRange& range, int64_t value, const std::optional<std::string>& asRead,
                   std::string_view what) {
    if (!range.holds(static_cast<double>(value))) detail::throwOutOfRange(what, asRead.value_or(std::to_string(value)));
}

}  // namespace

double ValueRange::nearest(double value) const {
    return std::isnan(value) ? fallback : std::clamp(value, lowest, highest);
}

ValueRange valueRanges::markerTime(std::string_view key, int64_t sampleRate) {
    constexpr double secondsPerDay = 86'400;
    return {key, -static_cast<double>(sampleRate) * secondsPerDay, mostSamples, 0};
}

void refuseRateNoSessionHolds(int64_t sampleRate) {
    if (!valueRanges::sampleRate.holds(static_cast<double>(sampleRate))) {
        throw Error(fmt::format("The session's sample rate ({}) is not valid", sampleRate));
    }
}

std::vector<std::string> bringIntoRange(ZelSession& session) {
    refuseRateNoSessionHolds(session.sampleRate);
    RangeCheck check;
    if (session.tempo) check.check(valueRanges::sessionTempo, *session.tempo, "the session");
    for (ZelTempoPoint& point : session.tempoMap) check.check(valueRanges::tempo, point.bpm, "the tempo map");
    if (session.startTcSeconds) check.check(valueRanges::startTimecode, *session.startTcSeconds, "the session");
    if (session.panDepthDB) check.check(valueRanges::panDepth, *session.panDepthDB, "the session");
    for (const ZelMeterPoint& meter : session.meterMap) {
        refuseOutside(valueRanges::meterNumerator, meter.num, meter.numAsRead, "meter numerator");
        refuseOutside(valueRanges::meterDenominator, meter.denom, meter.denomAsRead, "meter denominator");
    }
    const ValueRange markerPosition = valueRanges::markerTime("position", session.sampleRate);
    const ValueRange markerEnd = valueRanges::markerTime("end", session.sampleRate);
    for (ZelMarker& marker : session.markers) {
        const auto where = [&] { return fmt::format("marker '{}'", marker.name); };
        check.check(markerPosition, marker.position, where);
        if (marker.end) check.check(markerEnd, *marker.end, where);
    }
    for (ZelPoolFile& file : session.poolFiles) {
        if (!file.durationFrames) continue;
        check.check(valueRanges::fileLength, *file.durationFrames,
                    [&] { return fmt::format("file '{}'", file.displayName()); });
    }
    for (ZelVideoClip& clip : session.videoClips) {
        const auto where = [&] { return fmt::format("video clip '{}'", clip.sourceFile); };
        check.check(valueRanges::videoStart, clip.timelineStartSamples, where);
        check.check(valueRanges::videoStartFrames, clip.timelineStartFrames, where);
        check.check(valueRanges::videoLength, clip.durationSamples, where);
        check.check(valueRanges::videoLengthFrames, clip.durationFrames, where);
        check.check(valueRanges::videoSourceIn, clip.sourceInSamples, where);
        check.check(valueRanges::videoSourceInFrames, clip.sourceInFrames, where);
    }
    // The tracks of a large session are looked at side by side, a stretch of them at a time, and what each stretch
    // finds is taken in their order.
    constexpr size_t mostStretches = 64;
    constexpr size_t clipsToAStretch = 4096;
    const size_t tracks = session.tracks.size();
    size_t clips = 0;
    for (const ZelTrack& track : session.tracks) clips += track.clips.size();
    std::vector<RangeCheck> stretchChecks(
        std::min({tracks, mostStretches, std::max<size_t>(1, clips / clipsToAStretch)}));
    parallelFor(stretchChecks.size(), [&](size_t stretch) {
        const size_t count = stretchChecks.size();
        for (size_t i = tracks * stretch / count; i < tracks * (stretch + 1) / count; ++i) {
            stretchChecks[stretch].checkTrack(session.tracks[i]);
        }
    });
    for (RangeCheck& stretchCheck : stretchChecks) check.add(std::move(stretchCheck));
    return check.lines();
}

}  // namespace quorvel
