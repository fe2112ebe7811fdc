#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx {

/// One entry of `ContentType::clipGain`. An envelope may come in any order, and is 0 dB at the start of the source
/// unless it says otherwise. A position before that becomes 0, with a warning; a position beyond 32 bits or more than
/// 65536 points throw an `Error`.
Bytes makeClipGainEntry(const PTXClipGain& gain);

}  // namespace quorvel::ptx
