#pragma once

#include "support/bytes.hpp"

namespace quorvel::ptx::write {

/// The bytes behind the base64 text of a zlib or raw DEFLATE stream; empty when the text is neither. A zlib checksum
/// may be missing and is not looked at.
std::optional<Bytes> decodeEmbeddedTemplate(std::string_view text);

}  // namespace quorvel::ptx::write
