#include "support/json.hpp"

#include <fmt/core.h>

#include <string>
#include <vector>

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

/// Builds a document as the library's parser with a callback does, showing `take` each event, but takes what `take`
/// drops out of its list or object at once. The library's own looks for it among every element that its list already
/// holds, after each object that ends, which costs time as the square of the length of a list of objects it keeps.
class TakingBuilder {
public:
    using Event = Json::parse_event_t;

    TakingBuilder(Json& root, const Json::parser_callback_t& take) : root_(root), take_(take) {}

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool given) { return value(Json(given)); }
    bool number_integer(Json::number_integer_t given) { return value(Json(given)); }
    bool number_unsigned(Json::number_unsigned_t given) { return value(Json(given)); }
    bool number_float(Json::number_float_t given, const std::string& /*text*/) { return value(Json(given)); }
    bool string(std::string& given) { return value(Json(std::move(given))); }
    bool binary(Json::binary_t& given) { return value(Json(std::move(given))); }
    bool start_object(size_t /*count*/) { return open(Event::object_start, Json::value_t::object); }
    bool start_array(size_t /*count*/) { return open(Event::array_start, Json::value_t::array); }
    bool end_object() { return close(Event::object_end); }
    bool end_array() { return close(Event::array_end); }

    bool key(std::string& name) {
        Json shown(name);
        Level& level = levels_.back();
        level.keyKept = take_(depth(), Event::key, shown);
        level.key = std::move(name);
        return true;
    }

    template <typename Exception>
    bool parse_error(size_t /*position*/, const std::string& /*token*/, const Exception& error) {
        throw error;
    }

private:
    /// A list or object being parsed, and where it is held: nowhere once it is dropped, or one that holds it is.
    struct Level {
        Json* held = nullptr;
        std::string key;  ///< Of an object, the key of the value being parsed.
        bool keyKept = true;
    };

    int depth() const { return static_cast<int>(levels_.size()); }

    /// Where a value that is kept goes: the root, the end of its list or its key in its object; none in one dropped.
    Json* place(Json&& kept) {
        if (levels_.empty()) {
            root_ = std::move(kept);
            return &root_;
        }
        Level& parent = levels_.back();
        if (!parent.held) return nullptr;
        if (parent.held->is_array()) {
            parent.held->get_ref<Json::array_t&>().push_back(std::move(kept));
            return &parent.held->get_ref<Json::array_t&>().back();
        }
        if (!parent.keyKept) return nullptr;
        Json& slot = (*parent.held)[parent.key];
        slot = std::move(kept);
        return &slot;
    }

    /// Takes a value that was dropped out of what holds it, where it is the last one placed.
    void unplace() {
        if (levels_.empty()) {
            root_ = nullptr;
            return;
        }
        Level& parent = levels_.back();
        if (!parent.held) return;
        if (parent.held->is_array()) {
            parent.held->get_ref<Json::array_t&>().pop_back();
        } else {
            parent.held->erase(parent.key);
        }
    }

    bool value(Json given) {
        if (take_(depth(), Event::value, given)) place(std::move(given));
        return true;
    }

    bool open(Event event, Json::value_t type) {
        Json shown(Json::value_t::discarded);
        const bool keep = take_(depth(), event, shown);
        levels_.push_back({keep ? place(Json(type)) : nullptr});
        return true;
    }

    bool close(Event event) {
        Json* const held = levels_.back().held;
        levels_.pop_back();
        if (held && !take_(depth(), event, *held)) unplace();
        return true;
    }

    Json& root_;
    const Json::parser_callback_t& take_;
    std::vector<Level> levels_;
};

template <typename... Input>
Json parsed(const Json::parser_callback_t& take, Input&&... input) {
    try {
        if (!take) return Json::parse(std::forward<Input>(input)...);
        Json root;
        TakingBuilder builder(root, take);
        Json::sax_parse(std::forward<Input>(input)..., &builder);
        return root;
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
