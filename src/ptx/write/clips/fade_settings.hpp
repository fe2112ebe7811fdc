#pragma once

#include "model/session_spec.hpp"

namespace quorvel::ptx {

/// The block with the length, the kind and the curve of a fade. The length must not be negative.
Bytes makeFadeSettingsEntry(const PTXFadeSpec& fade);

}  // namespace quorvel::ptx
