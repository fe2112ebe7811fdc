/*
 * Keeps settings as typed values in memory, read once from a JSON file when the object is built. A
 * change goes to memory first, then into a fresh reading of the file, which is written back whole,
 * so entries that the map cannot hold, such as arrays or fractions, stay in the file. What cannot
 * be parsed, or is no JSON object, counts as an empty object.
 */
#include "platform/settings.hpp"

#include "platform/atomic_file.hpp"
#include "platform/environment.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

Json readStored(const std::string& path) {
    if (!isRegularFile(path)) return Json::object();
    try {
        Json stored = parseJson(readTextFile(path));
        return stored.is_object() ? stored : Json::object();
    } catch (const Error&) {
        return Json::object();
    }
}

}  // namespace

std::string Settings::defaultPath() { return joinPath(configDirectory(), "quorvel/settings.json"); }

Settings::Settings(std::string path) : path_(std::move(path)) {
    const Json stored = readStored(path_);
    for (const auto& [key, value] : stored.items()) {
        if (value.is_boolean()) values_[key] = value.get<bool>();
        // An unsigned value above the signed range would wrap around to a negative one.
        if (value.is_number_integer() && (!value.is_number_unsigned() || value.get<uint64_t>() <= INT64_MAX))
            values_[key] = value.get<int64_t>();
        if (value.is_string()) values_[key] = value.get<std::string>();
    }
}

void Settings::set(const std::string& key, const Value& value) {
    values_[key] = value;
    Json stored = readStored(path_);
    // Each alternative is stored as its own JSON type, so the constructor reads it back as the
    // same one.
    std::visit([&](const auto& held) { stored[key] = held; }, value);
    createDirectories(parentPath(path_));
    writeFileAtomically(path_, prettyJson(stored) + "\n");
}

}  // namespace quorvel
