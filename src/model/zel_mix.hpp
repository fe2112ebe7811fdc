#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/automation.hpp"
#include "support/bytes.hpp"

namespace quorvel {

/// A surround panner's state. An absent lane is a parameter that is not automated.
struct ZelSurroundPan : SurroundLanes<SurroundPoint, VolumePoint> {
    bool isStereo = false;
    bool operator==(const ZelSurroundPan&) const = default;
};

/// A Pro Tools track has this many sends, "A" to "J".
constexpr int64_t sendSlotCount = 10;

/// A send from a track to a bus.
struct ZelSend {
    std::optional<int64_t> slot;
    std::string bus;
    bool preFader = false;
    bool active = true;
    bool muted = false;
    Lane<MutePoint> mute;
    Lane<VolumePoint> volume;
    Lane<PanPoint> pan;
    Lane<PanPoint> panR;
    std::optional<ZelSurroundPan> surround;
    bool preFX = false;
    bool operator==(const ZelSend&) const = default;
};

/// An automated parameter of a plug-in.
struct ZelInsertParam {
    int64_t index = 0;
    std::string id;
    std::string name;
    bool isContinuous = true;
    std::vector<ParameterPoint> points;
    Lane<ParameterLanePoint> lane;
    bool operator==(const ZelInsertParam&) const = default;
};

/// A plug-in on a track or on the main output.
struct ZelInsert {
    int64_t slot = 0;
    std::string name;
    std::string format;
    std::string identifier;
    bool bypassed = false;
    std::optional<std::string> makerCode;
    std::optional<std::string> productCode;
    std::optional<std::string> typeCode;
    std::optional<Bytes> state;
    std::vector<ZelInsertParam> params;
    std::string hostLine;  ///< The opening line of the plug-in's chunk in a REAPER FX chain.
    std::string hostBody;  ///< That chunk's lines, separated by line feeds.
    std::string hostFXID;
    std::string presetName;
    std::optional<double> wet;
    bool offline = false;
    std::optional<Bytes> ptSlotBody;  ///< The insert slot of a Pro Tools session, byte for byte.
    bool operator==(const ZelInsert&) const = default;
};

}  // namespace quorvel
