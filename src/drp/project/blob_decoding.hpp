#pragma once

#include <optional>
#include <string>

#include "support/bytes.hpp"

// The binary values that the documents hold as hexadecimal text. What cannot be decoded gives no bytes.

namespace quorvel::drp {

/// The content, of at most 1 MiB, of the zstd frame that starts near the front of a blob.
Bytes decompressFrame(ByteView blob);

/// The content of a blob whose envelope says whether it is stored or compressed.
Bytes decodeFieldsBlob(ByteView blob);

/// A property of a blob: its name in UTF-16, a big-endian type code, a flag byte and the value.
struct Property {
    static constexpr uint32_t realType = 6;
    static constexpr uint32_t textType = 10;
    static constexpr uint32_t bytesType = 12;

    uint32_t type = 0;
    ByteView rest;  ///< From the flag byte to the end of the blob.

    ByteView value() const { return clampedSlice(rest, 1); }
};

/// The property with the first occurrence of this ASCII name.
std::optional<Property> findProperty(ByteView blob, std::string_view name);

/// The value of a property that is a big-endian number.
template <typename T>
std::optional<T> readNumberField(ByteView blob, std::string_view name) {
    const auto property = findProperty(blob, name);
    return property ? readBE<T>(property->value(), 0) : std::nullopt;
}

/// The value of a property that is a text.
std::optional<std::string> readTextField(ByteView blob, std::string_view name);

/// The first UUID that is spelled near the front of a property's value.
std::optional<std::string> readUuidField(ByteView blob, std::string_view name);

/// One field of a message in the wire encoding of Protocol Buffers.
struct WireField {
    enum Type { varint = 0, fixed64 = 1, bytes = 2, fixed32 = 5 };

    uint64_t number = 0;
    Type type = varint;
    uint64_t value = 0;  ///< Of a varint.
    ByteView data;       ///< Of any other type.

    bool is(uint64_t wantedNumber, Type wantedType) const { return number == wantedNumber && type == wantedType; }
};

/// Reads such a message from its front.
struct ProtoWireReader {
    ByteView data;

    std::optional<uint64_t> readVarint();

    /// The next field; empty at the end and where the message is malformed.
    std::optional<WireField> readField();
};

/// The content of a message's first field, if that is the length-delimited field `number`.
std::optional<ByteView> leadingMessage(ByteView message, uint64_t number);

}  // namespace quorvel::drp
