#pragma once

#include <cstdint>

// Counts of samples and of seconds against counts of frames. A frame lasts as long at the true rate whether its label
// is dropped or not, so these take `ZelFrameRate::framesPerSecond` (or the true rate of a video). Each gives the count
// unrounded; the caller rounds it as the count it stands for needs, with support/numbers.hpp.

namespace quorvel {

/// The sample rate of a session, project or file that states none.
constexpr int64_t defaultSampleRate = 48000;

/// The samples that `frames` last: frames × sampleRate / framesPerSecond.
constexpr double samplesOfFrames(double frames, double sampleRate, double framesPerSecond) {
    return frames * sampleRate / framesPerSecond;
}

/// The frames that `samples` last: samples × framesPerSecond / sampleRate.
constexpr double framesOfSamples(double samples, double sampleRate, double framesPerSecond) {
    return samples * framesPerSecond / sampleRate;
}

/// The frames at `toRate` that last as long as `frames` do at `fromRate`.
constexpr double framesAtRate(double frames, double fromRate, double toRate) { return frames * toRate / fromRate; }

/// The frames that `seconds` last, and the seconds that `frames` last.
constexpr double framesOfSeconds(double seconds, double framesPerSecond) { return seconds * framesPerSecond; }
constexpr double secondsOfFrames(double frames, double framesPerSecond) { return frames / framesPerSecond; }

}  // namespace quorvel
