/*
 * Unpacks binary blobs and picks single values out of them. A fields blob is first freed of its
 * envelope, by copying or by zstd; named properties are then found by searching for their UTF-16BE
 * names, not by walking a structure. Protobuf messages are read field by field with a reader that
 * consumes its view as it goes. Data that is cut short or of another form gives an empty result or
 * none, not an exception.
 */
#include "drp/project/blob_decoding.hpp"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

namespace envelope {
constexpr Field<uint8_t> form{8};
constexpr uint8_t stored = 0x80;
constexpr uint8_t compressed = 0x81;
}  // namespace envelope

Bytes utf16BEData(std::string_view ascii) {
    Bytes data;
    for (const char c : ascii) appendBE<uint16_t>(data, c);
    return data;
}

std::string decodeUTF16BE(ByteView data) {
    std::string text;
    for (size_t at = 0; const auto unit = readBE<uint16_t>(data, at); at += 2) {
        const char32_t next = readBE<uint16_t>(data, at + 2).value_or(0);
        // A high surrogate followed by a low one makes a single character: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600. The second unit is then stepped over as well. A lone
        // surrogate is passed on as it stands.
        const bool isPair = (*unit & 0xFC00) == 0xD800 && (next & 0xFC00) == 0xDC00;
        appendUTF8(text, isPair ? 0x10000 + ((*unit & 0x3FF) << 10) + (next & 0x3FF) : *unit);
        if (isPair) at += 2;
    }
    return text;
}

constexpr std::string_view uuidPattern = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";

bool isUuid(std::string_view text) {
    // `equal` also compares the lengths, so a shorter or longer text is no match. Taking `c` as
    // unsigned keeps `isxdigit` defined for bytes above 0x7F.
    return std::ranges::equal(text, uuidPattern, [](unsigned char c, char wanted) {
        return wanted == '-' ? c == '-' : std::isxdigit(c) != 0;
    });
}

}  // namespace

Bytes decompressFrame(ByteView blob) {
    constexpr uint8_t magic[] = {0x28, 0xB5, 0x2F, 0xFD};
    constexpr size_t searchedLength = 127;
    constexpr size_t capacity = 1 << 20;

    // The frame need not start at a fixed place; its four magic bytes must lie wholly within the
    // searched part, so it starts at offset 123 at the latest.
    const auto start = findBytes(clampedSlice(blob, 0, searchedLength), magic);
    if (!start) return {};
    const ByteView frame = blob.subspan(*start);
    // zstd reports an unknown size or an unreadable header as a huge number, which the cap turns
    // into a 1 MiB buffer. A frame that unpacks to more than the cap fails to decompress and gives
    // empty content.
    Bytes content(std::min<uint64_t>(ZSTD_getFrameContentSize(frame.data(), frame.size()), capacity));
    const size_t size = ZSTD_decompress(content.data(), content.size(), frame.data(), frame.size());
    content.resize(ZSTD_isError(size) ? 0 : size);
    return content;
}

Bytes decodeFieldsBlob(ByteView blob) {
    const auto form = readField(blob, envelope::form);
    if (form == envelope::stored) return toBytes(blob.subspan(envelope::form.end()));
    return form == envelope::compressed ? decompressFrame(blob) : Bytes{};
}

std::optional<Property> findProperty(ByteView blob, std::string_view name) {
    // Most blobs that are looked in are short or empty, and most names short: the name is spelled where it is.
    constexpr size_t spelledHere = 64;
    if (blob.size() < 2 * name.size()) return std::nullopt;
    std::array<uint8_t, 2 * spelledHere> spelled{};
    Bytes spelledElsewhere;
    ByteView pattern;
    const bool isASCII = std::ranges::none_of(name, [](char c) { return (static_cast<uint8_t>(c) & 0x80) != 0; });
    if (name.size() <= spelledHere && isASCII) {
        // Only the low bytes are set; the zeros from the initialisation are the high ones. "AB"
        // becomes 00 41 00 42.
        for (size_t i = 0; i < name.size(); ++i) spelled[2 * i + 1] = static_cast<uint8_t>(name[i]);
        pattern = ByteView(spelled).first(2 * name.size());
    } else {
        // `pattern` is only a view, so the bytes need an owner that lives until the search is
        // done.
        pattern = spelledElsewhere = utf16BEData(name);
    }
    const auto start = findBytes(blob, pattern);
    if (!start) return std::nullopt;
    // The type follows the name directly: behind a name of 4 characters it takes bytes 8 to 11,
    // counted from the name's start.
    const ByteView behindName = blob.subspan(*start + 2 * name.size());
    const auto type = readBE<uint32_t>(behindName, 0);
    if (!type) return std::nullopt;
    return Property{*type, behindName.subspan(sizeof(uint32_t))};
}

std::optional<std::string> readTextField(ByteView blob, std::string_view name) {
    const auto property = findProperty(blob, name);
    if (!property || property->type != Property::textType) return std::nullopt;
    const auto length = readBE<uint32_t>(property->value(), 0);
    const auto text = length ? slice(property->value(), sizeof(uint32_t), *length) : std::nullopt;
    if (!text) return std::nullopt;
    return decodeUTF16BE(*text);
}

std::optional<std::string> readUuidField(ByteView blob, std::string_view name) {
    constexpr size_t searchedLength = 100;
    const auto property = findProperty(blob, name);
    const std::string text = property ? decodeUTF16BE(clampedSlice(property->value(), 0, searchedLength)) : "";
    // The text may hold other characters ahead of the UUID, so each position is tried. Near the
    // end `substr` gives fewer than 36 characters, which `isUuid` rejects.
    for (size_t at = 0; at < text.size(); ++at) {
        if (std::string candidate = text.substr(at, uuidPattern.size()); isUuid(candidate)) return candidate;
    }
    return std::nullopt;
}

// Seven bits per byte, lowest first, until a byte below 0x80: AC 02 gives 0x2C + (2 << 7) = 300.
// Ends with none if the data runs out or ten bytes bring no end; the bytes read are consumed even
// then.
std::optional<uint64_t> ProtoWireReader::readVarint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && !data.empty(); shift += 7) {
        const uint64_t byte = data.front();
        data = data.subspan(1);
        value |= (byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
    return std::nullopt;
}

std::optional<WireField> ProtoWireReader::readField() {
    const auto key = readVarint();
    if (!key) return std::nullopt;
    // The low three bits are the type, the rest the number: key 0x12 is field 2 of type 2.
    WireField field{*key >> 3, static_cast<WireField::Type>(*key & 7)};

    std::optional<uint64_t> length;
    if (field.type == WireField::varint) {
        const auto value = readVarint();
        field.value = value.value_or(0);
        // The value is already consumed, so no payload is left to take.
        if (value) length = 0;
    }
    if (field.type == WireField::fixed64) length = sizeof(uint64_t);
    if (field.type == WireField::fixed32) length = sizeof(uint32_t);
    if (field.type == WireField::bytes) length = readVarint();
    // A type not handled above leaves `length` unset and ends the reading here, since the next
    // field's start cannot be known.
    if (!length || *length > data.size()) return std::nullopt;

    field.data = data.first(*length);
    data = data.subspan(*length);
    return field;
}

std::optional<ByteView> leadingMessage(ByteView message, uint64_t number) {
    const auto field = ProtoWireReader{message}.readField();
    if (!field || !field->is(number, WireField::bytes)) return std::nullopt;
    return field->data;
}

}  // namespace quorvel::drp
