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

}  // namespace quorvel
