/*
 * Turns JSON values into typed ones or throws a RecordError that names the key's path. The
 * header's templates look members up with find and choose a read overload by tag.
 */
#include "ptsl/spot/json_fields.hpp"

#include <cmath>

#include "support/numbers.hpp"

namespace quorvel::ptsl::spot {

// Keeps a reference to `value`, so the JSON must outlive the reader.
RecordReader::RecordReader(const Json& value, std::string where) : object_(value), where_(std::move(where)) {
    if (!value.is_object()) {
        throw RecordError(where_.empty() ? "The document is no JSON object"
                                         : "The key '" + where_ + "' must be an object");
    }
}

// A null member counts as missing, so a required key set to null is refused too.
const Json* RecordReader::find(std::string_view key) const {
    const auto found = object_.find(key);
    return found == object_.end() || found->is_null() ? nullptr : &*found;
}

// Within "reaper" the key "fps" becomes "reaper.fps".
std::string RecordReader::path(std::string_view key) const {
    return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
}

std::string RecordReader::read(const Json& value, const std::string& where, Tag<std::string>) {
    if (!value.is_string()) throw RecordError("The key '" + where + "' must be a text");
    return value.get<std::string>();
}

int64_t RecordReader::read(const Json& value, const std::string& where, Tag<int64_t>) {
    if (value.is_number_integer()) {
        // A value above INT64_MAX is held unsigned and would not keep its value in an int64_t.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
            throw RecordError("The key '" + where + "' is too large");
        }
        return value.get<int64_t>();
    }
    // A whole number written with a fraction, such as 48000.0, still counts.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 48000.5 truncates to 48000, which differs from it, and so is refused below.
        if (const auto whole = checkedTruncate(number); whole && static_cast<double>(*whole) == number) return *whole;
    }
    throw RecordError("The key '" + where + "' must be a whole number");
}

double RecordReader::read(const Json& value, const std::string& where, Tag<double>) {
    // Integers pass too: 24 reads as 24.0.
    if (!value.is_number()) throw RecordError("The key '" + where + "' must be a number");
    return value.get<double>();
}

bool RecordReader::read(const Json& value, const std::string& where, Tag<bool>) {
    if (!value.is_boolean()) throw RecordError("The key '" + where + "' must be true or false");
    return value.get<bool>();
}

}  // namespace quorvel::ptsl::spot
