#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx::write {

/// What the builder is about to be given, for diagnosis: many lines, the last without a line feed.
std::string specDump(const PTXSessionSpec& spec, std::string_view label);

}  // namespace quorvel::ptx::write
