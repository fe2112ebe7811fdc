#pragma once

#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// The texts, counted.
Bytes textList(std::span<const std::string> texts);

/// The block in which a session records its own path, of at least two components.
Bytes selfPathBlock(std::span<const std::string> components);

}  // namespace quorvel::ptx::write
