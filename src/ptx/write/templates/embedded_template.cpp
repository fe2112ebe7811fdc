/*
 * Unpacks template text in two steps, base64 and then DEFLATE, and gives nothing when the text
 * does not decode or the stream does not reach its end.
 */
#include "ptx/write/templates/embedded_template.hpp"

#include "support/base64.hpp"
#include "support/inflate.hpp"

namespace quorvel::ptx::write {
namespace {

constexpr uint8_t zlibFirstByte = 0x78;
constexpr size_t zlibHeaderLength = 2;
constexpr size_t largestTemplate = 16 << 20;

}  // namespace

std::optional<Bytes> decodeEmbeddedTemplate(std::string_view text) {
    const auto stream = decodeBase64(text);
    if (!stream) return std::nullopt;
    // The inflater is told to expect raw DEFLATE, so the two bytes of a zlib header must be
    // skipped first.
    const bool hasHeader = stream->size() > zlibHeaderLength && stream->front() == zlibFirstByte;
    auto inflated =
        inflateBytes(clampedSlice(*stream, hasHeader ? zlibHeaderLength : 0), DeflateFraming::raw, largestTemplate);
    if (inflated.end != Inflated::End::complete) return std::nullopt;
    return std::move(inflated.bytes);
}

}  // namespace quorvel::ptx::write
