#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/json.hpp"

// Strict reading of the JSON records that scripts hand us: a required key must be there with its type, an optional
// one may be missing or null, and a key of the wrong type fails the whole record. Unknown keys are ignored.

namespace quorvel::ptsl::spot {

/// A record that does not read, with the path of the key at fault.
class RecordError : public Error {
public:
    using Error::Error;
};

/// The members of one JSON object.
class RecordReader {
public:
    /// Throws `RecordError` when `value` is no object; `where` names it in messages, empty for the top level.
    RecordReader(const Json& value, std::string where);

    template <typename T>
    T required(std::string_view key) const {
        const Json* member = find(key);
        if (!member) throw RecordError(quoted(key) + " is missing");
        return read<T>(*member, path(key));
    }

    template <typename T>
    std::optional<T> optional(std::string_view key) const {
        const Json* member = find(key);
        if (!member) return std::nullopt;
        return read<T>(*member, path(key));
    }

private:
    template <typename T>
    struct Tag {};

    const Json* find(std::string_view key) const;
    std::string path(std::string_view key) const;
    std::string quoted(std::string_view key) const { return "The key '" + path(key) + "'"; }

    template <typename T>
    static T read(const Json& value, const std::string& where) {
        return read(value, where, Tag<T>());
    }
    static std::string read(const Json& value, const std::string& where, Tag<std::string>);
    static int64_t read(const Json& value, const std::string& where, Tag<int64_t>);
    static double read(const Json& value, const std::string& where, Tag<double>);
    static bool read(const Json& value, const std::string& where, Tag<bool>);
    template <typename T>
    static std::vector<T> read(const Json& value, const std::string& where, Tag<std::vector<T>>) {
        if (!value.is_array()) throw RecordError("The key '" + where + "' must be a list");
        std::vector<T> list;
        for (size_t i = 0; i < value.size(); ++i)
            list.push_back(read<T>(value[i], where + "[" + std::to_string(i) + "]"));
        return list;
    }
    /// Any record that has a reading constructor.
    template <typename T>
    static T read(const Json& value, const std::string& where, Tag<T>) {
        return T(RecordReader(value, where));
    }

    const Json& object_;
    std::string where_;
};

/// Parses a whole document and reads it as `T`; throws `JsonError` or `RecordError`.
template <typename T>
T readRecord(std::string_view text) {
    return T(RecordReader(parseJson(text), ""));
}

}  // namespace quorvel::ptsl::spot
