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

}  // namespace

Json parseJson(std::string_view text) { return parseJson(text, nullptr); }

Json parseJson(std::string_view text, const Json::parser_callback_t& take) {
    if (nestsTooDeeply(text)) throw JsonError(fmt::format("Invalid JSON: nested deeper than {} levels", maxJsonDepth));
    try {
        return Json::parse(text, take);
    } catch (const Json::exception& error) {
        const std::string_view message = error.what();  // "[json.exception.parse_error.101] parse error at ..."
        throw JsonError(fmt::format("Invalid JSON: {}", message.substr(message.find("] ") + 2)));
    }
}

std::string jsonLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string prettyJson(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace quorvel
