#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/automation.hpp"
#include "model/color.hpp"
#include "model/midi.hpp"
#include "support/heap_list.hpp"
#include "support/heap_optional.hpp"
#include "support/heap_record.hpp"

namespace quorvel {

/// The values of `ZelFade::direction`.
namespace fadeDirection {
constexpr const char* in = "fade_in";
constexpr const char* out = "fade_out";
constexpr const char* crossfade = "crossfade";
}  // namespace fadeDirection

/// The family of a fade's curve.
enum class ZelFadeCurve { standard, equalPower, equalGain, sCurve };

/// The text that stands for the curve in a spec dump and in a .zel file.
std::string_view rawText(ZelFadeCurve curve);
/// The curve whose raw text is exactly `text`.
std::optional<ZelFadeCurve> fadeCurveFromRawText(std::string_view text);

/// A fade-in, fade-out or crossfade of a clip.
struct ZelFade {
    int64_t sourceIndex = -1;
    std::string direction = fadeDirection::in;
    int64_t start = 0;
    int64_t duration = 0;
    std::optional<ZelFadeCurve> curveSlope;  ///< The family of the curve; absent means standard.
    /// The curve within its family: the depth of an S-curve, from 0 to 32767, or else how far and which way a preset
    /// bends, from -3 to 3.
    double shape = 0;
    double curvature = 0;
    std::optional<std::string> region;  ///< The name of the clip that the fade belongs to.
    bool operator==(const ZelFade&) const = default;
};

/// The shape value of a line whose curve value is `curve`.
int64_t lineShapeOf(double curve);

/// How far and which way a fade that is no S-curve bends: its curvature, as a project gives it, or where it has none,
/// its shape, as a session gives it. A fade in or out whose shape is not that of a line of its curvature is a preset,
/// whose bend its shape holds. Absent for an S-curve, whose shape is its depth.
std::optional<double> fadeBend(const ZelFade& fade);

/// The stretch of a file that a looped clip repeats, in samples.
struct ZelLoopSection {
    int64_t start = 0;
    int64_t length = 0;
    std::optional<double> exactLength;  ///< With the fraction of a sample that `length` rounds away.
    bool operator==(const ZelLoopSection&) const = default;
};

struct ZelNestedClip;

/// What few clips set: the time base, the loops, the MIDI and the takes, which no clip that a Pro Tools session gives
/// of its audio has.
struct ZelClipExtras {
    HeapOptional<int64_t> tickPosition;        ///< The start in ticks, on a tick-based track.
    HeapOptional<ZelLoopSection> loopSection;  ///< When a looped clip repeats less than its whole file.
    /// On a looped clip, the fraction of a sample by which its file's first sample plays after `start - sourceIn`
    /// (its section's after `start - sourceIn + loopSection.start`), which are rounded apart: each repeat starts on the
    /// sample nearest to where the item repeats its file or section.
    HeapOptional<double> loopPhase;
    std::optional<int64_t> chanSourceCount;  ///< The channels taken from the file, from `chanSourceStart` on.
    /// The channel of the file on each channel of the track, -1 on one that the clip leaves empty, for a clip whose
    /// channels no start and count give: one folded from a Pro Tools session's channels that lie apart, out of order
    /// or on some of its track's channels only. A clip of that form alone has it, on its way to a session.
    HeapOptional<std::vector<int64_t>> chanSourceOfLane;
    HeapOptional<std::vector<ZelMIDINote>> midiNotes;
    HeapOptional<std::vector<ZelMIDIController>> midiControllers;
    HeapOptional<int64_t> midiLengthTicks;
    HeapList<ZelNestedClip> takes;
    HeapOptional<int64_t> takeIndex;

    bool operator==(const ZelClipExtras&) const = default;
};

/// One clip on a track's timeline. Positions and lengths are samples at the session's rate. A session can hold
/// hundreds of thousands, so what few clips have is held on the heap, and the small members lie side by side.
struct ZelNestedClip {
    std::optional<std::string> name;
    std::optional<std::string> sourceFile;
    int64_t start = 0;
    int64_t end = 0;
    int64_t sourceIn = 0;
    bool muted = false;
    bool loop = false;
    std::optional<RGB> color;
    bool preservePitch = false;
    std::optional<int64_t> chanTargetLane;   ///< The channel of the track that the clip lies on.
    std::optional<int64_t> chanSourceStart;  ///< The first channel taken from the file, counted from 0.
    std::optional<double> gainDB;
    Lane<VolumePoint> gainBreakpoints;  ///< Positions count from the start of the source file.
    HeapList<ZelFade> fades;
    HeapOptional<std::string> playlistName;
    double playRate = 1;
    double pitchSemis = 0;
    double clipPan = 0;
    HeapRecord<ZelClipExtras> extras;

    /// A pick that starts at channel 0 leaves the start absent, unless a count was set before.
    void setSourceStart(int64_t channel) {
        chanSourceStart = channel == 0 && !extras->chanSourceCount ? std::nullopt : std::optional(channel);
    }

    /// A count of 0 selects no channels.
    void setSourceCount(int64_t count) {
        if (count != 0) {
            extras.edit().chanSourceCount = count;
        } else if (extras.isMade()) {
            extras.edit().chanSourceCount.reset();
        }
    }

    bool operator==(const ZelNestedClip&) const = default;
};

/// An alternative playlist of a track.
struct ZelPlaylist {
    std::string name;
    std::vector<ZelNestedClip> clips;
    bool operator==(const ZelPlaylist&) const = default;
};

/// A clip of a video track, placed both in frames and in samples.
struct ZelVideoClip {
    std::string trackName;
    std::string sourceFile;
    int64_t timelineStartFrames = 0;
    int64_t timelineStartSamples = 0;
    int64_t sourceInFrames = 0;
    int64_t sourceInSamples = 0;
    int64_t durationFrames = 0;
    int64_t durationSamples = 0;
    std::optional<std::string> playlistName;
    std::optional<std::string> absolutePath;
    bool operator==(const ZelVideoClip&) const = default;
};

}  // namespace quorvel
