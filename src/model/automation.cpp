/*
 * Converts gains between dB, linear factors and whole tenths of a dB.
 */
#include "model/automation.hpp"

#include <algorithm>
#include <cmath>

#include "support/numbers.hpp"

namespace quorvel {

double linearGain(double dB) { return std::pow(10.0, dB / 20); }

double decibels(double factor) { return factor > 0 ? 20 * std::log10(factor) : silenceDB; }

int64_t rawGainTenths(double dB) {
    if (std::isnan(dB)) return silentGainTenths;
    return std::clamp(saturatingRound(dB * 10), silentGainTenths, loudestGainTenths);
}

// The floor reads back as minus infinity, not -144 dB, so silence survives a round trip.
double gainFromRawTenths(int64_t raw) { return raw <= silentGainTenths ? silenceDB : static_cast<double>(raw) / 10; }

}  // namespace quorvel
