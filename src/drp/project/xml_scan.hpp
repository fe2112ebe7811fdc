#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/bytes.hpp"

// Resolve's documents are not well-formed XML (tags hold "::"), and little of them is needed, so they are searched
// rather than parsed. Each function reads its text once.

namespace quorvel::drp {

/// The name of a document's outermost element when the document ends before that element closes, or "" when it holds
/// none; nothing for a document that is whole.
std::optional<std::string_view> unclosedElement(std::string_view document);

/// The bodies of the outermost elements with this tag. A body begins with the attributes of its opening tag.
std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag);

/// The first of those.
std::optional<std::string_view> elementBody(std::string_view text, std::string_view tag);

/// The `DbId` attribute that a body begins with.
std::optional<std::string> databaseId(std::string_view body);

/// The raw text of the first element with this tag and no attributes. An element written as `<In/>` is absent.
std::optional<std::string_view> elementText(std::string_view text, std::string_view tag);

/// That text with its entities decoded; empty when the element is absent.
std::string elementName(std::string_view text, std::string_view tag);

/// That text as a decimal integer, and as hexadecimal bytes (none when it is absent or malformed).
std::optional<int64_t> elementInteger(std::string_view text, std::string_view tag);
Bytes elementHexData(std::string_view text, std::string_view tag);

/// That text as a time in frames: "10", or with a fraction as the bytes of a double, "10|000000000000e03f".
double elementFrames(std::string_view text, std::string_view tag);

/// The fields of one element: the texts of the first elements of some tags in its body, each as `elementText` would
/// find it, all found in one pass over the body.
class ElementFields {
public:
    ElementFields(std::string_view body, std::initializer_list<std::string_view> tags);

    /// The field's raw text; the tag must be one of those asked for.
    std::optional<std::string_view> text(std::string_view tag) const;

    /// As `elementName`, `elementInteger`, `elementHexData` and `elementFrames` read it.
    std::string name(std::string_view tag) const;
    std::optional<int64_t> integer(std::string_view tag) const;
    Bytes hexData(std::string_view tag) const;
    double frames(std::string_view tag) const;

private:
    struct Field {
        std::string_view tag;
        std::optional<std::string_view> text;
        bool found = false;
    };
    std::vector<Field> fields_;
};

}  // namespace quorvel::drp
