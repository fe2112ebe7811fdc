/*
 * Reads the values of a send or hardware output line by position into a plain struct, and gives
 * nothing when the required ones are missing.
 */
#include "rpp/read/routing.hpp"

namespace quorvel::rpp::read {

std::optional<RPPAuxRecv> parseAuxReceive(const Statement& line) {
    const auto sourceTrack = line.integer(1);
    const auto mode = line.integer(2);
    const auto volume = line.real(3);
    const auto pan = line.real(4);
    if (!sourceTrack || !mode || !volume || !pan) return std::nullopt;
    // Values behind the fourth are optional. Only a fifth value of exactly 1 mutes; a missing one
    // does not. The envelopes stay empty here.
    return RPPAuxRecv{.sourceTrack = *sourceTrack,
                      .mode = *mode,
                      .volume = *volume,
                      .pan = *pan,
                      .sourceChannels = line.integer(8).value_or(0),
                      .destChannels = line.integer(9).value_or(0),
                      .muted = line.integer(5) == 1};
}

std::optional<RPPHWOut> parseHardwareOutput(const Statement& line) {
    const auto destination = line.integer(1);
    // The seventh value only has to be present, so "HWOUT 0 0 1 0 0 0", with six, is dropped.
    if (!destination || !line.has(7)) return std::nullopt;
    RPPHWOut output{.destination = *destination};
    line.read(2, output.mode);
    line.read(3, output.volume);
    line.read(4, output.pan);
    line.read(5, output.lineValue5);
    line.read(6, output.lineValue6);
    line.read(7, output.sourceChannels);
    return output;
}

}  // namespace quorvel::rpp::read
