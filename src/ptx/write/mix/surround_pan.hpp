#pragma once

#include "ptx/write/mix/lane_edits.hpp"

namespace quorvel::ptx::write {

/// The lanes of a surround panner that a send has, its LFE level aside.
PannerLanes sendPannerLanes(const PTXSurroundPanSpec& panner);

namespace PTXSurroundPanWriter {

/// Gives an LFE lane to each track and each send that has LFE automation and no such lane yet.
void insertLFE(Bytes& image, const PTXSessionSpec& spec);

/// Writes those lanes of the tracks' surround panners that the format of their output bus has a control for.
void writeSurroundPanAutomation(Bytes& image, const PTXSessionSpec& spec);

}  // namespace PTXSurroundPanWriter
}  // namespace quorvel::ptx::write
