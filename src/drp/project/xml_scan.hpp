#pragma once

#include <array>
#include <memory>
#include <mutex>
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

/// The same for a document known only by its first bytes and its last: nothing when these cannot tell, else what the
/// whole document would give.
std::optional<std::optional<std::string_view>> unclosedElement(std::string_view head, std::string_view tail);

/// The bodies of the outermost elements with this tag. A body begins with the attributes of its opening tag.
std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag);

/// The same, telling whether one opens behind them that does not close, which hides any that follow it.
std::vector<std::string_view> elementBodies(std::string_view text, std::string_view tag, bool& endsOpen);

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

/// Finds the bodies that `elementBodies` finds in a text that comes in pieces. It holds the text only from where an
/// element that is still open, or a tag that may go on in the next piece, begins.
class ElementStream {
public:
    explicit ElementStream(std::string_view tag) : tag_(tag) {}

    /// The bodies that this piece completes, in order. They stay valid through the next call too, and for as long as
    /// the text that `heldText` gave after this call is held, so that they can be read while more pieces are added.
    std::vector<std::string_view> add(std::string_view piece);

    /// The text that the bodies given last lie in.
    std::shared_ptr<const std::vector<char>> heldText() const { return held_; }

    /// Whether an element has opened that has not closed yet: once the whole text is added, one that never does.
    bool isOpen() const { return depth_ > 0; }

private:
    char at(uint64_t position) const { return (*held_)[position - heldFrom_]; }

    /// Texts that no one reads any more, to be filled again, their pages the process's already.
    struct Spares {
        static constexpr size_t mostKept = 3;
        std::mutex mutex;
        std::vector<std::unique_ptr<std::vector<char>>> texts;
    };

    /// A text to go on in, which no one else holds.
    std::shared_ptr<std::vector<char>> takeSpare();

    std::string tag_;
    std::shared_ptr<std::vector<char>> held_ = std::make_shared<std::vector<char>>();
    std::shared_ptr<std::vector<char>> previous_;  ///< The text of the bodies given last, held through the next call.
    std::shared_ptr<Spares> spares_ = std::make_shared<Spares>();
    uint64_t heldFrom_ = 0;   ///< Where `held_` begins in the whole text.
    uint64_t searched_ = 1;   ///< Where the search for the tag goes on.
    uint64_t afterLast_ = 0;  ///< Where the text behind the last element that closed begins.
    uint64_t bodyFrom_ = 0;
    size_t depth_ = 0;
    bool gaveBodies_ = false;
};

/// Finds the text that `elementText` finds in a text that comes in pieces, holding no more of it than that.
class ElementTextStream {
public:
    explicit ElementTextStream(std::string_view tag)
        : opening_("<" + std::string(tag) + ">"), closing_("</" + std::string(tag) + ">") {}

    void add(std::string_view piece);

    /// Once the whole text has been added.
    std::optional<std::string_view> text() const;

private:
    std::string opening_;
    std::string closing_;
    std::string held_;
    bool isOpen_ = false;
    bool isClosed_ = false;
};

/// The fields of one element: the texts of the first elements of some tags in its body, each as `elementText` would
/// find it, all found in one pass over the body.
class ElementFields {
public:
    static constexpr size_t mostTags = 16;

    /// At most `mostTags` of them.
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
    std::array<Field, mostTags> fields_;
    size_t fieldCount_ = 0;
};

/// Follows how the elements of a document that comes in pieces open and close, to find where one closes that is not the
/// one opened last: a document whose ends are whole may be damaged inside, where an element lost its opening or its
/// closing tag and what stood around it was read into its neighbours or not at all.
class ElementNesting {
public:
    void add(std::string_view piece);

    /// Once the whole document is added, its first such place, told in words; nothing when every element that closes
    /// closes the one opened last. An element that is still open at the end is the cut-short check's.
    std::optional<std::string> fault() const { return fault_; }

private:
    void take(std::string_view tag, uint64_t at);

    std::string carried_;  ///< The start of a tag that the last piece broke off.
    uint64_t carriedAt_ = 0;
    uint64_t added_ = 0;
    std::string names_;                              ///< The names of the open elements, each after a '<'.
    std::vector<std::pair<size_t, uint64_t>> open_;  ///< Where each name begins in `names_`, and its byte.
    std::optional<std::string> fault_;
};

}  // namespace quorvel::drp
