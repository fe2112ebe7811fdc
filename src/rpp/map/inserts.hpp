#pragma once

#include "model/zel_mix.hpp"
#include "rpp/map/time_base.hpp"
#include "rpp/read/fx_chain.hpp"

namespace quorvel::rpp::map {

/// The base64 blocks of a plug-in's state text, decoded. Padding ends a block; one that is damaged is left out.
std::vector<Bytes> decodeStateBlocks(std::string_view state);

/// Whether the plug-in is REAPER's surround panner, which becomes a panner and not an insert.
bool isSurroundPanner(const read::RPPPlugin& plugin);

/// The other plug-ins of a track, each in the slot of its place in the chain.
std::vector<ZelInsert> trackInserts(const std::vector<read::RPPPlugin>& chain, const TimeBase& time);

/// The same for the master, without automation and wet levels.
std::vector<ZelInsert> masterInserts(const std::vector<read::RPPPlugin>& chain);

}  // namespace quorvel::rpp::map
