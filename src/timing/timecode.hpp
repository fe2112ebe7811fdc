#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timing/frame_rate.hpp"

// Timecode: the texts of a session's timecode and the frames, seconds and samples they stand for. A drop-frame rate
// counts its own labels, and each frame lasts as long as at the true rate. Every timecode text that is read is read
// here, and strictly.

namespace quorvel {

/// A timecode rate as a session states it: frames a second, such as 29.97, and whether it drops frame labels.
struct TimecodeRate {
    bool dropFrame = false;
    double fps = 24;
};

/// The timecode of a session that runs at `fps`: the known rate within 0.005 of it, or `fps` itself, dropping frame
/// labels only at a rate that counts a multiple of 30 labels a second.
ZelFrameRate timecodeRate(double fps, bool dropFrame);
inline ZelFrameRate timecodeRate(const TimecodeRate& rate) { return timecodeRate(rate.fps, rate.dropFrame); }

// The timecode texts, "HH:MM:SS:FF" with ";" before the frames at a drop-frame rate. Each name says what it counts
// from; only `timecodeFromFrames` wraps its hours at 24, as a session's timecode does, and the others count on past a
// day: "25:00:00:00".

/// The timecode of a frame count, hours not wrapped; a count below 0 gives 00:00:00:00, and one of 2^32 frames or more
/// that of 2^32 - 1.
std::string timecodeFromFramesUnwrapped(int64_t frames, const ZelFrameRate& rate);

/// The timecode of a frame count, hours wrapped at 24; a count below 1 gives the timecode of 0.
std::string timecodeFromFrames(int64_t frames, const ZelFrameRate& rate);

/// The timecode of a time, hours not wrapped: that of the frame nearest to it.
std::string timecodeFromSeconds(double seconds, const ZelFrameRate& rate);

/// The count of frames that timecode fields stand for, the inverse of `timecodeFromFramesUnwrapped`. At a drop-frame
/// rate a label that the count skips reads as the frame two (or four) labels on.
int64_t timecodeFrames(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames, const ZelFrameRate& rate);

/// The frames of a time at the true rate, rounded half away from zero; nothing when they do not count in 64 bits.
std::optional<int64_t> framesFromSeconds(double seconds, const ZelFrameRate& rate);

/// The four fields of a timecode: digits between ":" or ";", none of them empty; nothing for any other text.
struct TimecodeFields {
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t frames = 0;
};
std::optional<TimecodeFields> timecodeFields(std::string_view timecode);

/// The frames of a timecode of the session: its four fields counted at the rate whatever the separator, with hours
/// below 24 (or a whole day, 24:00:00:00), minutes and seconds below 60, and a frame label that the rate has; at a
/// drop-frame rate, not one of the labels it skips. Nothing for any other text.
std::optional<int64_t> framesFromTimecode(std::string_view timecode, const ZelFrameRate& rate);

/// Where a frame of a session's timecode lies on its timeline, which runs for a day from its start: counted from
/// 00:00:00:00 of the day that the session starts on, so that a timecode before the start, one of the next day past
/// midnight, counts on past 24 hours.
int64_t framesOnSessionTimeline(int64_t frames, int64_t startFrames, const ZelFrameRate& rate);

/// The samples from a session's start to a timecode, both in the session's timecode, each frame as long as at the
/// true rate; a timecode before the start is one of the next day, past midnight. Nothing for a text that is no
/// timecode of the session, or rates that are not positive; a start that does not read counts as 00:00:00:00.
std::optional<int64_t> samplesFromStart(std::string_view timecode, std::string_view sessionStart,
                                        const ZelFrameRate& rate, int64_t sampleRate);

/// The fields of a timecode between ":" and ";", empty ones kept: "01::02" has three.
std::vector<std::string_view> splitTimecodeFields(std::string_view text);

/// What stands before the first "." of a timecode.
std::string trimTimecode(std::string_view text);

/// A session length as "HH:MM:SS:00"; 24 hours when it is absent.
std::string sessionLengthTimecode(std::optional<int64_t> seconds);

/// The whole seconds of a session length "HH:MM:SS:FF", its frames left out; nothing unless it has the four fields
/// of a timecode, with minutes and seconds below 60. The hours may pass 24.
std::optional<int64_t> sessionLengthSeconds(std::string_view timecode);

}  // namespace quorvel
