#pragma once

#include <string>

#include "support/json.hpp"

// Pieces of the spot requests that the REAPER side sends.

namespace quorvel::test {

/// The spot options, every switch set to `on`.
inline Json spotSwitches(bool on) {
    Json options = Json::object();
    for (const char* key : {"clipGain", "mainVolumeAutomation", "mainPanAutomation", "pannerAutomation", "clipEffects",
                            "pluginAssignments", "mainOutput", "sendOutput", "sendVolumeAutomation",
                            "sendPanAutomation", "sendMuteAutomation"}) {
        options[key] = on;
    }
    return options;
}

}  // namespace quorvel::test
