#pragma once

#include "support/bytes.hpp"

namespace quorvel {

/// Standard base64 with padding, on one line.
std::string encodeBase64(ByteView data);

/// Decodes padded standard base64; empty for any other character or length.
std::optional<Bytes> decodeBase64(std::string_view text);

}  // namespace quorvel
