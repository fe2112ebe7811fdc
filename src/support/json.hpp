#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

}  // namespace quorvel
