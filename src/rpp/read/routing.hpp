#pragma once

#include "rpp/read/envelope.hpp"

namespace quorvel::rpp::read {

/// A send, which REAPER stores with the track that receives it.
struct RPPAuxRecv {
    int64_t sourceTrack = 0;  ///< Counted from 0 in file order.
    int64_t mode = 0;         ///< 0 after the fader, 1 before the effects, 3 before the fader.
    double volume = 1;
    double pan = 0;
    int64_t sourceChannels = 0;  ///< The first channel in the low 10 bits, a code for the width above them.
    int64_t destChannels = 0;
    bool muted = false;
    std::vector<RPPEnvPoint> volumeEnvelope;
    std::vector<RPPEnvPoint> panEnvelope;
    std::vector<RPPEnvPoint> muteEnvelope;

    bool operator==(const RPPAuxRecv&) const = default;
};

/// A hardware output of a track or of the master.
struct RPPHWOut {
    int64_t destination = 0;
    int64_t mode = 0;
    double volume = 1;
    double pan = 0;
    int64_t lineValue5 = 0;  ///< Not 0 when muted.
    int64_t lineValue6 = 0;  ///< Not 0 when the polarity is inverted.
    int64_t sourceChannels = -1;

    bool operator==(const RPPHWOut&) const = default;
};

/// An AUXRECV line, or the opening line of such a chunk; empty when its first four values are not all there.
std::optional<RPPAuxRecv> parseAuxReceive(const Statement& line);

/// An HWOUT or MASTERHWOUT line; empty when it is short or names no output.
std::optional<RPPHWOut> parseHardwareOutput(const Statement& line);

}  // namespace quorvel::rpp::read
