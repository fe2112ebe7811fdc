/*
 * Inflates through one 64 KiB stack buffer, emptied into the result after each zlib call, and
 * deflates in a single call.
 */
#include "support/inflate.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <new>

namespace quorvel {

Inflated inflateBytes(ByteView compressed, DeflateFraming framing, size_t limit) {
    z_stream stream{};
    // Negative window bits make zlib expect no header or checksum.
    if (inflateInit2(&stream, framing == DeflateFraming::raw ? -MAX_WBITS : MAX_WBITS) != Z_OK) throw std::bad_alloc();
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> cleanup(&stream, inflateEnd);
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(std::min<size_t>(compressed.size(), UINT_MAX));

    Inflated result;
    std::array<uint8_t, 1 << 16> chunk;
    // Input that is corrupt or stops short ends the loop with an error status, so `end` stays
    // `damaged` and the bytes so far are kept.
    for (int status = Z_OK; status == Z_OK;) {
        stream.next_out = chunk.data();
        stream.avail_out = chunk.size();
        status = inflate(&stream, Z_NO_FLUSH);

        const size_t produced = chunk.size() - stream.avail_out;
        const size_t room = limit - result.bytes.size();
        append(result.bytes, ByteView(chunk).first(std::min(produced, room)));
        // With a limit of 100000, a full second chunk finds room for 34464 bytes and stops here.
        // Output of exactly `limit` bytes goes on and can still end as `complete`.
        if (produced > room) {
            result.end = Inflated::End::limitReached;
            break;
        }
        if (status == Z_STREAM_END) result.end = Inflated::End::complete;
    }
    return result;
}

std::optional<Bytes> zlibWrap(ByteView data) {
    uLongf size = compressBound(data.size());
    Bytes stream(size);
    if (compress(stream.data(), &size, data.data(), data.size()) != Z_OK) return std::nullopt;
    // `compress` has replaced the worst-case bound in `size` with the real length.
    stream.resize(size);
    return stream;
}

}  // namespace quorvel
