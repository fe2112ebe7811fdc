#pragma once

#include <array>
#include <set>

#include "ptsl/spot/json_fields.hpp"
#include "support/bytes.hpp"

namespace quorvel::ptsl::spot {

/// Which kinds of track data Pro Tools takes over when it imports a spot, and the preset file that tells it so.
struct SpotPresetOptions {
    bool clipGain = false;
    bool mainVolumeAutomation = false;
    bool mainPanAutomation = false;
    bool pannerAutomation = false;
    bool clipEffects = false;
    bool pluginAssignments = false;
    bool mainOutput = false;
    bool sendOutput = false;
    bool sendVolumeAutomation = false;
    bool sendPanAutomation = false;
    bool sendMuteAutomation = false;

    SpotPresetOptions() = default;
    /// Every one of the eleven keys is required.
    explicit SpotPresetOptions(const RecordReader& record);
    Json toJson() const;

    /// The import options that the switches select.
    std::set<int> optionIDs() const;

    /// The option numbers the preset file has a flag for; each is also the offset of that flag's byte.
    static const std::array<int, 36> writtenOptionIDs;

    /// The 201 bytes of the preset file with the flags of `selected` set and the others cleared.
    static Bytes presetData(const std::set<int>& selected);
};

}  // namespace quorvel::ptsl::spot
