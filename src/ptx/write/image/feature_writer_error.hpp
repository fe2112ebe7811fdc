/*
 * Makes the errors of the build phases together with their messages. The functions return the
 * error instead of throwing it, so the caller has to write the throw itself, as in `throw
 * PTXFeatureWriterError::blockNotFound(type)`.
 */
#pragma once

#include <fmt/core.h>

#include "ptx/format/content_type.hpp"
#include "support/error.hpp"

namespace quorvel::ptx::write {

/// Why a phase of the build cannot write what the spec asks for.
class PTXFeatureWriterError : public Error {
public:
    using Error::Error;

    static PTXFeatureWriterError emptyInput(std::string_view list) {
        return invalidInput("{} must not be empty", list);
    }
    static PTXFeatureWriterError blockNotFound(format::ContentType type) {
        return invalidInput("Block 0x{:04X} not found", static_cast<uint16_t>(type));
    }
    static PTXFeatureWriterError templateNotFound(std::string_view name) {
        return invalidInput("Template not found: {}", name);
    }
    template <typename... Args>
    static PTXFeatureWriterError invalidInput(fmt::format_string<Args...> format, Args&&... args) {
        // make_format_args only refers to the arguments, so the message is formatted here, while
        // they still live.
        return PTXFeatureWriterError(fmt::vformat(format, fmt::make_format_args(args...)));
    }
};

}  // namespace quorvel::ptx::write
