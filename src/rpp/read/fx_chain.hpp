#pragma once

#include <map>

#include "rpp/read/envelope.hpp"

namespace quorvel::rpp::read {

/// A plug-in's envelopes by parameter index.
using ParameterEnvelopes = std::map<int64_t, std::vector<RPPEnvPoint>>;

/// One plug-in of an FX chain.
struct RPPPlugin {
    std::string name;    ///< "VST: ReaEQ (Cockos)".
    std::string header;  ///< The opening line of its chunk without the "<".
    std::string state;   ///< The lines of its chunk, joined and not decoded.
    bool bypassed = false;
    bool offline = false;
    std::string fxID;
    std::optional<double> wetLevel;
    std::string presetName;
    ParameterEnvelopes parameterEnvelopes;
    std::map<int64_t, std::string> parameterNames;

    bool operator==(const RPPPlugin&) const = default;
};

/// Reads the body of the FX chain of a track, a take or the master.
std::vector<RPPPlugin> parseFXChain(LineCursor& lines);

}  // namespace quorvel::rpp::read
