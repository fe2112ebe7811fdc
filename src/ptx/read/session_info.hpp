/*
 * Holds what a session says about its format, timecode and origin, where an empty optional means
 * that no usable value was read.
 */
#pragma once

#include "ptx/read/parser.hpp"
#include "timing/frame_rate.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::read {

/// The settings of a session.
struct PTXSessionInfo {
    int64_t sampleRate = defaultSampleRate;
    // 32 for a float session, whatever depth is stored.
    std::optional<int64_t> bitDepth;
    std::optional<double> panDepthDB;
    bool interleaved = false;
    // `SessionClock` falls back to a default rate where this is empty.
    std::optional<ZelFrameRate> frameRate;
    std::optional<int64_t> startFrames;
    std::optional<int64_t> lengthSeconds;
    std::optional<int64_t> mainTimeScale;
};
PTXSessionInfo readSessionInfo(const PTXParser& parser);

/// The program that saved a session.
struct PTXHeaderInfo {
    std::optional<std::string> ptProduct;
    std::optional<std::string> ptVersion;
    std::optional<std::string> ptPlatform;
};
PTXHeaderInfo readHeaderInfo(const PTXParser& parser);

}  // namespace quorvel::ptx::read
