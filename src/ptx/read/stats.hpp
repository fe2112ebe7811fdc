#pragma once

#include "model/zel_session.hpp"
#include "timing/samples.hpp"

namespace quorvel::ptx::read {

/// What the summary of an imported session shows.
struct PTXStats {
    int64_t sampleRate = defaultSampleRate;
    std::optional<int64_t> bitDepth;
    std::optional<std::string> frameRate;  ///< A label: "29.97 fps drop".
    std::optional<std::string> sessionStartTC;
    std::optional<std::string> ptProduct;
    std::optional<std::string> ptVersion;
    std::optional<std::string> ptPlatform;
    int64_t trackCount = 0;
    int64_t clipCount = 0;  ///< Clips and fades count once for each channel.
    int64_t fadeCount = 0;
    int64_t audioFileCount = 0;        ///< The files that clips play.
    int64_t automationPointCount = 0;  ///< The points of the tracks' volume lanes.
    int64_t clipGainCount = 0;         ///< The points of clip-gain envelopes; a constant gain other than 0 dB is one.
    int64_t videoTrackCount = 0;
    int64_t videoClipCount = 0;
    int64_t videoFileCount = 0;
};

PTXStats computePTXStats(const ZelSession& session);

}  // namespace quorvel::ptx::read
