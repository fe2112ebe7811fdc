#pragma once

#include <fmt/core.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/error.hpp"

namespace quorvel {

/// A JSON value. Objects keep their keys sorted.
using Json = nlohmann::json;

/// A text that is not JSON, or that nests too deeply.
class JsonError : public Error {
public:
    using Error::Error;
};

/// Readers of nested records recurse, so deeper documents are refused.
constexpr int maxJsonDepth = 512;

/// Parses a document; throws `JsonError`.
Json parseJson(std::string_view text);

/// The same, showing `take` each event of the parse as it comes, which may change or drop what was parsed.
Json parseJson(std::string_view text, const Json::parser_callback_t& take);

/// Gives the next bytes of a document each time it is called, and an empty view where the document ends.
using JsonPieces = std::function<std::string_view()>;

/// The same for a document read in pieces, so that its text is never held whole; one that nests too deeply is refused
/// where it does.
Json parseJson(const JsonPieces& pieces, const Json::parser_callback_t& take);

/// The value on one line. Bytes that are not UTF-8 become U+FFFD.
std::string jsonLine(const Json& value);

/// The value over several lines, indented by two.
std::string prettyJson(const Json& value);

/// The object that `text` spells, all of whose values are true or false (`Value` bool) or texts (`Value` std::string);
/// throws `Error` saying why the text is no such object.
template <typename Value>
std::map<std::string, Value> objectOfOneKind(std::string_view text) {
    const Json object = parseJson(text);
    constexpr bool isToggle = std::is_same_v<Value, bool>;
    constexpr std::string_view kind = isToggle ? "true or false" : "text";
    if (!object.is_object()) throw Error(fmt::format("{} is not a JSON object", jsonLine(object)));
    std::map<std::string, Value> values;
    for (const auto& [key, value] : object.items()) {
        if (isToggle ? !value.is_boolean() : !value.is_string()) {
            throw Error(fmt::format("\"{}\" is {}, not {}", key, jsonLine(value), kind));
        }
        values.emplace(key, value.template get<Value>());
    }
    return values;
}

}  // namespace quorvel
