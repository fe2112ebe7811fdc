#pragma once

#include "model/session_spec.hpp"
#include "ptx/read/parser.hpp"

namespace quorvel::ptx::read {

/// What the fades that refer to it look like.
struct FadeSettingsEntry {
    PTXFadeType type = PTXFadeType::in;
    int64_t offset = 0;  ///< How far before its position a fade starts.
    int64_t length = 0;  ///< 0 for an entry that cannot be read.
    PTXFadeCurve curve = PTXFadeCurve::standard;
    double shape = 0;  ///< The bend, or the depth of an S-curve.
    size_t at = 0;     ///< Of its block, in the image.
};

std::vector<FadeSettingsEntry> readFadeSettings(const PTXParser& parser);

}  // namespace quorvel::ptx::read
