#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// One entry of `ContentType::clipGain`. An envelope may come in any order, and is 0 dB at the start of the source
/// unless it says otherwise. A position before that becomes 0 and one beyond 32 bits is dropped, with a warning; of
/// more than 65536 points, those that change nothing go first, then points evenly along it, with a warning. Warnings
/// name the `clip`.
Bytes makeClipGainEntry(const PTXClipGain& gain, std::string_view clip);

}  // namespace quorvel::ptx::write
