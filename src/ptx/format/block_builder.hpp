#pragma once

#include <cstring>
#include <tuple>

#include "ptx/format/block.hpp"
#include "ptx/format/clip_layout.hpp"
#include "support/numbers.hpp"

// Blocks are written as they nest, and their sizes take care of themselves:
//
//     block(ContentType::channelPlaylists, 2, u32(0), block(ContentType::playlistsEnd, 2, u32(0)))
//
// A part is a value from the functions below, any run of bytes, or a list of such runs.

namespace quorvel::ptx::format {

/// A value's little-endian bytes.
template <typename T>
std::array<uint8_t, Stored<T>::width> stored(StoredValue<T> value) {
    std::array<uint8_t, Stored<T>::width> bytes{};
    writeLE<T>(bytes, 0, value);
    return bytes;
}

// Integers of each width. One that does not fit throws an `Error` that names `what` it is; nothing wraps.

inline auto u8(int64_t value, std::string_view what = "value") { return stored<uint8_t>(narrow<uint8_t>(value, what)); }
inline auto u16(int64_t value, std::string_view what = "value") {
    return stored<uint16_t>(narrow<uint16_t>(value, what));
}
inline auto u24(int64_t value, std::string_view what = "value") { return stored<Uint24>(narrow<Uint24>(value, what)); }
inline auto u32(int64_t value, std::string_view what = "value") {
    return stored<uint32_t>(narrow<uint32_t>(value, what));
}
inline auto u40(int64_t value, std::string_view what = "value") { return stored<Uint40>(narrow<Uint40>(value, what)); }
inline auto i16(int64_t value, std::string_view what = "value") {
    return stored<int16_t>(narrow<int16_t>(value, what));
}
inline auto i32(int64_t value, std::string_view what = "value") {
    return stored<int32_t>(narrow<int32_t>(value, what));
}
inline auto i64(int64_t value) { return stored<int64_t>(value); }
inline auto f32(float value) { return stored<float>(value); }
inline auto f64(double value) { return stored<double>(value); }

/// A position or a length with its unit.
inline auto amountIn(PositionUnit unit, int64_t value) {
    auto bytes = i64(narrow<Uint56>(value, "position"));
    writeField(bytes, storedPosition::unit, static_cast<uint8_t>(unit));
    return bytes;
}
inline auto tickPosition(int64_t tick) { return amountIn(PositionUnit::ticks, saturatingAdd(tick, tickOrigin)); }

/// A run of one byte.
struct Filler {
    size_t count;
    uint8_t byte;
};
constexpr Filler zeros(size_t count) { return {count, 0}; }
constexpr Filler filled(size_t count, uint8_t byte) { return {count, byte}; }

/// A text behind its u32 length.
struct TextPart {
    std::string_view text;
};
constexpr TextPart text(std::string_view value) { return {value}; }

/// An identifier behind its mark.
struct MarkedIdentifier {
    Identifier identifier;
};
constexpr MarkedIdentifier marked(const Identifier& identifier) { return {identifier}; }

/// Bytes spelled out: `raw(0x01, 0x46, 0x01, 0x00)`.
template <typename... Values>
constexpr std::array<uint8_t, sizeof...(Values)> raw(Values... values) {
    return {static_cast<uint8_t>(values)...};
}

/// Takes no room: notes where the part behind it starts, counted from the start of the bytes being built, which for a
/// block is the start of its header. So a generator tells where it put a field that a later step changes.
struct Here {
    size_t& at;
};
constexpr Here here(size_t& at) { return {at}; }

// Each kind of part tells how many bytes it takes and writes them at `at`, which it moves behind them. A call to
// `appendParts` makes room for all its parts at once, which costs far less than growing the bytes part by part.
inline size_t partSize(ByteView part) { return part.size(); }
inline void writePart(Bytes& out, size_t& at, ByteView part) {
    if (!part.empty()) std::memcpy(out.data() + at, part.data(), part.size());
    at += part.size();
}
inline size_t partSize(Here) { return 0; }
inline void writePart(Bytes&, size_t& at, Here part) { part.at = at; }
inline size_t partSize(Filler part) { return part.count; }
inline void writePart(Bytes& out, size_t& at, Filler part) {
    if (part.count > 0) std::memset(out.data() + at, part.byte, part.count);
    at += part.count;
}
size_t partSize(TextPart part);
void writePart(Bytes& out, size_t& at, TextPart part);
size_t partSize(const MarkedIdentifier& part);
void writePart(Bytes& out, size_t& at, const MarkedIdentifier& part);
size_t partSize(const std::vector<Bytes>& parts);
void writePart(Bytes& out, size_t& at, const std::vector<Bytes>& parts);

/// Appends the parts one after the other.
template <typename... Parts>
void appendParts(Bytes& out, const Parts&... parts) {
    size_t at = out.size();
    out.resize(at + (size_t{0} + ... + partSize(parts)));
    (writePart(out, at, parts), ...);
}

template <typename Part>
void appendPart(Bytes& out, const Part& part) {
    appendParts(out, part);
}

/// The parts one after the other.
template <typename... Parts>
Bytes concat(const Parts&... parts) {
    Bytes out;
    appendParts(out, parts...);
    return out;
}

/// The record in which musical data nests: a name without a length, a version, and the parts behind their length.
template <typename... Parts>
Bytes chunk(std::string_view name, uint16_t version, const Parts&... parts) {
    const Bytes body = concat(parts...);
    return concat(asBytes(name), u16(version), u32(std::ssize(body)), body);
}

/// The header of a block whose payload has `payloadSize` bytes.
std::array<uint8_t, blockHeader::length> blockHeaderOf(ContentType type, uint8_t blockType, size_t payloadSize);

/// Opens a block at the end of `out`, for a payload that a loop appends; returns what `closeBlock` needs.
size_t openBlock(Bytes& out, ContentType type, uint8_t blockType);

/// Sets the size of the block opened at `start` so that it ends where `out` ends.
void closeBlock(Bytes& out, size_t start);

/// Appends a block with the parts as its payload.
template <typename... Parts>
void appendBlock(Bytes& out, ContentType type, uint8_t blockType, const Parts&... parts) {
    appendParts(out, blockHeaderOf(type, blockType, (size_t{0} + ... + partSize(parts))), parts...);
}

/// A block as a part of another. It refers to its parts, so it lives no longer than the expression that makes them.
template <typename... Parts>
struct BlockPart {
    ContentType type;
    uint8_t blockType;
    std::tuple<const Parts&...> parts;

    size_t payloadSize() const {
        return std::apply([](const auto&... each) { return (size_t{0} + ... + partSize(each)); }, parts);
    }
};

template <typename... Parts>
BlockPart<Parts...> blockPart(ContentType type, uint8_t blockType, const Parts&... parts) {
    return {type, blockType, std::tuple<const Parts&...>(parts...)};
}

template <typename... Parts>
size_t partSize(const BlockPart<Parts...>& part) {
    return blockHeader::length + part.payloadSize();
}

template <typename... Parts>
void writePart(Bytes& out, size_t& at, const BlockPart<Parts...>& part) {
    writePart(out, at, blockHeaderOf(part.type, part.blockType, part.payloadSize()));
    std::apply([&](const auto&... each) { (writePart(out, at, each), ...); }, part.parts);
}

/// A block with the parts as its payload.
template <typename... Parts>
Bytes block(ContentType type, uint8_t blockType, const Parts&... parts) {
    Bytes out;
    appendBlock(out, type, blockType, parts...);
    return out;
}

}  // namespace quorvel::ptx::format
