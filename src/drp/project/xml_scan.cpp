#include "drp/project/xml_scan.hpp"

#include <charconv>

#include "support/numbers.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace quorvel::drp {
namespace {

constexpr size_t npos = std::string_view::npos;

/// Removes the first element with this tag from the front of `text` and returns its body.
std::optional<std::string_view> takeElement(std::string_view& text, std::string_view tag) {
    size_t depth = 0;
    size_t bodyStart = 0;
    for (size_t at = 1; (at = text.find(tag, at)) != npos; at += tag.size()) {
        const std::string_view before = text.substr(0, at);
        const std::string_view after = text.substr(at + tag.size());
        if (before.ends_with('<') && (after.starts_with(' ') || after.starts_with('>'))) {
            if (depth++ == 0) bodyStart = at + tag.size() + 1;
        } else if (depth > 0 && before.ends_with("</") && after.starts_with('>') && --depth == 0) {
            text = after;
            return before.substr(bodyStart, at - 2 - bodyStart);
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> textBetween(std::string_view text, std::string_view opening, std::string_view closing) {
    const size_t start = text.find(opening);
    if (start == npos) return std::nullopt;
    text.remove_prefix(start + opening.size());
    const size_t end = text.find(closing);
    if (end == npos) return std::nullopt;
    return text.substr(0, end);
}

std::optional<char32_t> entityValue(std::string_view name) {
    constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : named) {
        if (name == entity) return character;
    }
    if (!name.starts_with('#')) return std::nullopt;
    const bool hexadecimal = name.starts_with("#x");
    name.remove_prefix(hexadecimal ? 2 : 1);
    uint32_t code = 0;
    const auto parsed = std::from_chars(name.data(), name.data() + name.size(), code, hexadecimal ? 16 : 10);
    if (code == 0 || parsed.ptr != name.data() + name.size()) return std::nullopt;
    return code;
}

std::string decodeEntities(std::string_view text) {
    constexpr size_t longestEntity = 12;
    std::string decoded;
    for (size_t at; (at = text.find('&')) != npos;) {
        decoded += text.substr(0, at);
        text.remove_prefix(at + 1);
        const size_t end = text.substr(0, longestEntity).find(';');
        const auto value = end == npos ? std::nullopt : entityValue(text.substr(0, end));
        appendUTF8(decoded, value.value_or('&'));
        if (value) text.remove_prefix(end + 1);
    }
    return decoded.append(text);
}

/// The text after the declaration, the comments and the white space that may stand before a document's element.
std::string_view afterProlog(std::string_view text) {
    for (;;) {
        text = trimmed(text, " \t\r\n");
        const std::string_view end = text.starts_with("<?") ? "?>" : text.starts_with("<!--") ? "-->" : "";
        if (end.empty()) return text;
        const size_t at = text.find(end);
        if (at == npos) return {};
        text.remove_prefix(at + end.size());
    }
}

}  // namespace

std::optional<std::string_view> unclosedElement(std::string_view document) {
    const std::string_view text = afterProlog(document);
    if (!text.starts_with('<')) return "";
    const std::string_view name = text.substr(1, text.find_first_of(" \t\r\n/>") - 1);
    const size_t tagEnd = text.find('>');
    if (name.empty() || tagEnd == npos) return name;
    const bool closesItself = text[tagEnd - 1] == '/';
    const std::string_view rest = trimmed(text.substr(closesItself ? tagEnd + 1 : 0), " \t\r\n");
    if (closesItself ? rest.empty() : rest.ends_with("</" + std::string(name) + ">")) return std::nullopt;
    return name;
}

std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag) {
    std::vector<std::string_view> bodies;
    while (const auto body = takeElement(text, tag)) bodies.push_back(*body);
    return bodies;
}

std::optional<std::string_view> elementBody(std::string_view text, std::string_view tag) {
    return takeElement(text, tag);
}

std::optional<std::string> databaseId(std::string_view body) {
    const auto id = textBetween(body.substr(0, body.find('>')), "DbId=\"", "\"");
    if (!id) return std::nullopt;
    return std::string(*id);
}

std::optional<std::string_view> elementText(std::string_view text, std::string_view tag) {
    const std::string ending = std::string(tag) + ">";
    return textBetween(text, "<" + ending, "</" + ending);
}

namespace {

/// Where the first closing tag of this name starts.
std::optional<size_t> closingTag(std::string_view text, std::string_view tag) {
    for (size_t at = text.find(tag, 2); at != npos; at = text.find(tag, at + 1)) {
        if (text.substr(at - 2, 2) == "</" && text.substr(at + tag.size(), 1) == ">") return at - 2;
    }
    return std::nullopt;
}

std::string nameOf(std::optional<std::string_view> text) { return repairedUTF8(decodeEntities(text.value_or(""))); }

std::optional<int64_t> integerOf(std::optional<std::string_view> text) { return parseInteger(text.value_or("")); }

Bytes hexDataOf(std::optional<std::string_view> text) { return bytesFromHex(text.value_or("")).value_or(Bytes{}); }

double framesOf(std::optional<std::string_view> text) {
    const auto parts = splitSkippingEmpty(text.value_or(""), '|');
    const auto whole = static_cast<double>(parts.empty() ? 0 : parseInteger(parts[0]).value_or(0));
    const auto fraction = parts.size() == 2 ? bytesFromHex(parts[1]) : std::nullopt;
    return fraction && fraction->size() == sizeof(double) ? whole + *readLE<double>(*fraction, 0) : whole;
}

}  // namespace

std::string elementName(std::string_view text, std::string_view tag) { return nameOf(elementText(text, tag)); }

std::optional<int64_t> elementInteger(std::string_view text, std::string_view tag) {
    return integerOf(elementText(text, tag));
}

Bytes elementHexData(std::string_view text, std::string_view tag) { return hexDataOf(elementText(text, tag)); }

double elementFrames(std::string_view text, std::string_view tag) { return framesOf(elementText(text, tag)); }

ElementFields::ElementFields(std::string_view body, std::initializer_list<std::string_view> tags) {
    fields_.reserve(tags.size());
    for (const std::string_view tag : tags) fields_.push_back({tag});
    // Every opening tag starts at a '<', so the first '<' at which one stands is where `elementText` finds it.
    size_t left = fields_.size();
    for (size_t at = body.find('<'); at != npos && left > 0; at = body.find('<', at + 1)) {
        const std::string_view rest = body.substr(at + 1);
        for (Field& field : fields_) {
            if (field.found || rest.empty() || rest[0] != field.tag[0] || !rest.starts_with(field.tag) ||
                rest.substr(field.tag.size(), 1) != ">")
                continue;
            const std::string_view inside = rest.substr(field.tag.size() + 1);
            if (const auto end = closingTag(inside, field.tag)) field.text = inside.substr(0, *end);
            field.found = true;  // Whether it closes or not: only the first is looked at.
            --left;
            break;
        }
    }
}

std::optional<std::string_view> ElementFields::text(std::string_view tag) const {
    for (const Field& field : fields_) {
        if (field.tag == tag) return field.text;
    }
    return std::nullopt;
}

std::string ElementFields::name(std::string_view tag) const { return nameOf(text(tag)); }

std::optional<int64_t> ElementFields::integer(std::string_view tag) const { return integerOf(text(tag)); }

Bytes ElementFields::hexData(std::string_view tag) const { return hexDataOf(text(tag)); }

double ElementFields::frames(std::string_view tag) const { return framesOf(text(tag)); }

}  // namespace quorvel::drp
