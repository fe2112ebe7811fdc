#pragma once

#include "drp/project/project_model.hpp"
#include "support/numbers.hpp"
#include "timing/samples.hpp"

namespace quorvel::drp {

/// Turns a project's frames into samples.
class TimeBase {
public:
    explicit TimeBase(const DrpSession& session)
        : sampleRate_(static_cast<double>(session.sampleRate)),
          frameRate_(session.frameRate),
          timelineStartOffset_(saturatingRound(session.timelineStartSeconds * sampleRate_)) {}

    /// Whether that many frames are a number of samples at all.
    bool canConvert(double frames) const {
        // As `checkedRound` tells it, without the rounding: a double near the limits is a whole number already.
        constexpr double limit = 0x1p63;
        const double samples = samplesOfFrames(frames, sampleRate_, frameRate_);
        return samples >= -limit && samples < limit;
    }

    int64_t toSamples(double frames) const { return saturatingRound(samplesOfFrames(frames, sampleRate_, frameRate_)); }

    /// A position that counts from timecode zero, as one that counts from the start of the timeline.
    int64_t fromTimelineStart(int64_t samples) const { return saturatingSubtract(samples, timelineStartOffset_); }
    int64_t toTimelineSamples(double frames) const { return fromTimelineStart(toSamples(frames)); }

    double toSeconds(int64_t samples) const { return static_cast<double>(samples) / sampleRate_; }

private:
    double sampleRate_;
    double frameRate_;
    int64_t timelineStartOffset_;
};

}  // namespace quorvel::drp
