#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

/// A timecode rate of `num` / `den` frames per second. It has three texts: "29.97" is its rate text, "29.97 fps drop"
/// its label and "29.97drop" its rate name.
struct ZelFrameRate {
    int64_t num = 24;
    int64_t den = 1;
    bool drop = false;

    /// The thirteen known rates from 23.976 to 120, in ascending order and without the drop flag.
    static std::span<const ZelFrameRate> rateTable();

    /// The known rate with this label or rate name.
    static std::optional<ZelFrameRate> parse(std::string_view label);
    static std::optional<ZelFrameRate> fromRateName(std::string_view name);

    /// Whether `num` can be divided by `den`. A rate from a file that cannot counts as absent.
    bool isValid() const { return den != 0 && !(num == INT64_MIN && den == -1); }

    std::string text() const;
    std::string label() const;
    std::string rateName() const;

    /// The true rate: 29.97002...
    double framesPerSecond() const;

    /// The frames in one second of timecode, at least 1: 30 for 29.97.
    double nominalFramesPerSecond() const;

    bool operator==(const ZelFrameRate&) const = default;
};

/// A count of frames as "HH:MM:SS:FF", with ";" before the frames at a drop-frame rate.
std::string timecodeText(int64_t frames, const ZelFrameRate& rate);

/// The count of frames that timecode fields stand for, the inverse of `timecodeText`. At a drop-frame rate a label
/// that the count skips reads as the frame two (or four) labels on.
int64_t timecodeFrames(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames, const ZelFrameRate& rate);

/// A session length as "HH:MM:SS:00"; 24 hours when it is absent.
std::string sessionLengthTimecode(std::optional<int64_t> seconds);

/// The whole seconds of a session length "HH:MM:SS:FF", its frames left out; nothing unless the three fields before
/// them are whole numbers.
std::optional<int64_t> sessionLengthSeconds(std::string_view timecode);

}  // namespace quorvel
