#include "support/json.hpp"

#include <fmt/core.h>

namespace quorvel {
namespace {

bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') ++at;
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

const std::string tooDeep = fmt::format("Invalid JSON: nested deeper than {} levels", maxJsonDepth);

/// The bytes of a document given in pieces, one by one, for the parser: an input iterator that equals the default one
/// once the pieces end.
class PieceCursor {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    PieceCursor() = default;
    explicit PieceCursor(const JsonPieces& pieces) : pieces_(&pieces) { piece_ = pieces(); }

    const char& operator*() const { return piece_[at_]; }
    PieceCursor& operator++() {
        if (++at_ == piece_.size()) {
            piece_ = (*pieces_)();
            at_ = 0;
        }
        return *this;
    }
    PieceCursor operator++(int) {
        PieceCursor before = *this;
        ++*this;
        return before;
    }
    bool operator==(const PieceCursor& other) const { return piece_.empty() == other.piece_.empty(); }

private:
    const JsonPieces* pieces_ = nullptr;
    std::string_view piece_;
    size_t at_ = 0;
};

template <typename... Input>
Json parsed(const Json::parser_callback_t& take, Input&&... input) {
    try {
        return Json::parse(std::forward<Input>(input)..., take);
    } catch (const Json::exception& error) {
        const std::string_view message = error.what();  // "[json.exception.parse_error.101] parse error at ..."
        throw JsonError(fmt::format("Invalid JSON: {}", message.substr(message.find("] ") + 2)));
    }
}

}  // namespace

Json parseJson(std::string_view text) { return parseJson(text, nullptr); }

Json parseJson(std::string_view text, const Json::parser_callback_t& take) {
    if (nestsTooDeeply(text)) throw JsonError(tooDeep);
    return parsed(take, text);
}

Json parseJson(const JsonPieces& pieces, const Json::parser_callback_t& take) {
    using Event = Json::parse_event_t;
    // A list or object opens at the depth of those around it.
    const auto checked = [&](int depth, Event event, Json& value) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= maxJsonDepth) {
            throw JsonError(tooDeep);
        }
        return !take || take(depth, event, value);
    };
    return parsed(checked, PieceCursor(pieces), PieceCursor());
}

std::string jsonLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string prettyJson(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace quorvel
