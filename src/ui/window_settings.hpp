#pragma once

#include <string>
#include <string_view>

#include "model/track_data_options.hpp"
#include "platform/settings.hpp"

// The window's stored settings, each read with its default. They live in the settings file that the command line
// shares, so a name chosen here is what a later command uses.

namespace quorvel::ui {

class WindowSettings {
public:
    explicit WindowSettings(Settings& store) : store_(store) {}

    /// The stored value, else the key's default. A key without a default reads as false, 0 or "".
    bool flag(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    std::string text(std::string_view key) const;

    /// Stores at once; throws `FileError` when the file cannot be written.
    void set(std::string_view key, const Settings::Value& value);

    /// `stem` + "_rpp" for a REAPER project as input, else `stem` + "_ptx".
    static std::string perDirection(std::string_view stem, bool rppInput);

    /// The choices of the two directions, as their converters take them.
    TrackDataOptions ptToReaperTrackData() const;
    TrackDataOptions reaperToPTTrackData() const;

private:
    Settings& store_;
};

/// A checkbox of the track-data lists: the label, the key it stores and its hover help. An empty label is a divider.
struct TrackDataItem {
    std::string_view label;
    std::string_view key;
    std::string_view help;
};
std::span<const TrackDataItem> ptToReaperTrackDataList();
std::span<const TrackDataItem> reaperToPTTrackDataList();

}  // namespace quorvel::ui
