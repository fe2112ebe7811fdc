#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using MutableByteView = std::span<uint8_t>;

/// An allocator whose containers leave the elements that they add without a value as the memory held them, where
/// `std::allocator` would clear them first: for storage that is written over whole as soon as it grows.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };

    UnclearedAllocator() = default;
    template <typename U>
    UnclearedAllocator(const UnclearedAllocator<U>& /*other*/) noexcept {}  // NOLINT(google-explicit-constructor)

    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

/// Bytes that a file is read into: sized first, they are not cleared before the read fills them.
using UnclearedBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

/// An unsigned integer of a width that no built-in type has; it is read and written as an `int64_t`.
template <size_t Width>
struct OddUint {};
using Uint24 = OddUint<3>;
using Uint40 = OddUint<5>;
using Uint56 = OddUint<7>;

/// How a stored type maps to a value: `width` bytes hold one `Value`.
template <typename T>
struct Stored {
    static_assert(std::is_arithmetic_v<T>);
    using Value = T;
    static constexpr size_t width = sizeof(T);
};
template <size_t Width>
struct Stored<OddUint<Width>> {
    using Value = int64_t;
    static constexpr size_t width = Width;
};
template <typename T>
using StoredValue = typename Stored<T>::Value;

/// A little-endian value at a fixed offset of a record, named once for its reader and its writer.
template <typename T>
struct Field {
    size_t offset;

    /// The offset of the first byte behind the field.
    constexpr size_t end() const { return offset + Stored<T>::width; }
    /// The same field in a record that starts at `base`.
    constexpr Field from(size_t base) const { return {base + offset}; }
};

/// Whether `length` bytes at `offset` lie inside `data`. No pair of values can make it overflow.
constexpr bool hasRange(ByteView data, size_t offset, size_t length) {
    return offset <= data.size() && length <= data.size() - offset;
}

/// The `length` bytes at `offset`; empty when they are not all there.
constexpr std::optional<ByteView> slice(ByteView data, size_t offset, size_t length) {
    if (!hasRange(data, offset, length)) return std::nullopt;
    return data.subspan(offset, length);
}

/// As many of the `length` bytes at `offset` as `data` holds.
constexpr ByteView clampedSlice(ByteView data, size_t offset, size_t length = SIZE_MAX) {
    if (offset >= data.size()) return {};
    return data.subspan(offset, length < data.size() - offset ? length : data.size() - offset);
}

/// The bytes of a text, without a copy.
inline ByteView asBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

/// Bytes as a text, without a copy and without checking that they are UTF-8.
inline std::string_view asText(ByteView data) { return {reinterpret_cast<const char*>(data.data()), data.size()}; }

inline Bytes toBytes(ByteView data) { return {data.begin(), data.end()}; }
inline Bytes toBytes(std::string_view text) { return toBytes(asBytes(text)); }

namespace detail {

static_assert(std::endian::native == std::endian::little);

template <typename Value>
Value byteSwapped(Value value, size_t width) {
    auto* bytes = reinterpret_cast<uint8_t*>(&value);
    for (size_t i = 0; i < width / 2; ++i) std::swap(bytes[i], bytes[width - 1 - i]);
    return value;
}

[[noreturn]] void throwWriteOutOfRange(size_t offset, size_t length, size_t size);

}  // namespace detail

/// The little-endian value at `offset`; empty when its bytes are not all there.
template <typename T>
std::optional<StoredValue<T>> readLE(ByteView data, size_t offset) {
    if (!hasRange(data, offset, Stored<T>::width)) return std::nullopt;
    StoredValue<T> value{};
    std::memcpy(&value, data.data() + offset, Stored<T>::width);
    return value;
}

/// The big-endian value at `offset`; empty when its bytes are not all there.
template <typename T>
std::optional<StoredValue<T>> readBE(ByteView data, size_t offset) {
    const auto value = readLE<T>(data, offset);
    if (!value) return std::nullopt;
    return detail::byteSwapped(*value, Stored<T>::width);
}

/// The value of a field; empty when the record is too short.
template <typename T>
std::optional<StoredValue<T>> readField(ByteView record, Field<T> field) {
    return readLE<T>(record, field.offset);
}

/// The little-endian unsigned value of 0 to 8 bytes at `offset`; empty when they are not all there.
std::optional<uint64_t> readUIntLE(ByteView data, size_t offset, size_t width);

/// Overwrites the bytes at `offset`. Like every write here, it throws `Error` rather than pass the end.
void writeBytes(MutableByteView data, size_t offset, ByteView replacement);

/// Overwrites a little-endian value. The caller has made sure that it fits (see `narrow`).
template <typename T>
void writeLE(MutableByteView data, size_t offset, StoredValue<T> value) {
    if (!hasRange(data, offset, Stored<T>::width)) detail::throwWriteOutOfRange(offset, Stored<T>::width, data.size());
    std::memcpy(data.data() + offset, &value, Stored<T>::width);
}

template <typename T>
void writeField(MutableByteView record, Field<T> field, StoredValue<T> value) {
    writeLE<T>(record, field.offset, value);
}

inline void append(Bytes& out, ByteView data) { out.insert(out.end(), data.begin(), data.end()); }
inline void append(Bytes& out, std::string_view text) { append(out, asBytes(text)); }
inline void appendZeros(Bytes& out, size_t count) { out.resize(out.size() + count); }

template <typename T>
void appendLE(Bytes& out, StoredValue<T> value) {
    append(out, ByteView(reinterpret_cast<const uint8_t*>(&value), Stored<T>::width));
}

template <typename T>
void appendBE(Bytes& out, StoredValue<T> value) {
    appendLE<T>(out, detail::byteSwapped(value, Stored<T>::width));
}

/// Whether `pattern` stands at `offset`.
bool matchesAt(ByteView data, size_t offset, ByteView pattern);
inline bool matchesAt(ByteView data, size_t offset, std::string_view tag) {
    return matchesAt(data, offset, asBytes(tag));
}

/// The offset of the first `pattern` at or behind `from`.
std::optional<size_t> findBytes(ByteView data, ByteView pattern, size_t from = 0);

/// Two lower-case hexadecimal digits per byte.
std::string hexText(ByteView data);

/// The bytes that pairs of hexadecimal digits spell, white space aside; empty for any other text.
std::optional<Bytes> bytesFromHex(std::string_view text);

}  // namespace quorvel
