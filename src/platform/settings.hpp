#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace quorvel {

/// The user's stored settings: one JSON file that the command line and the window share.
class Settings {
public:
    using Value = std::variant<bool, int64_t, std::string>;

    /// quorvel/settings.json in the user's configuration folder.
    static std::string defaultPath();

    /// Reads the file; one that is missing or damaged holds no settings.
    explicit Settings(std::string path = defaultPath());

    /// The value under `key`; empty when there is none of that type. An empty text is a value.
    std::optional<bool> flag(const std::string& key) const { return get<bool>(key); }
    std::optional<int64_t> integer(const std::string& key) const { return get<int64_t>(key); }
    std::optional<std::string> text(const std::string& key) const { return get<std::string>(key); }

    /// Stores a value at once, beside whatever another process has stored meanwhile. When the file cannot be written,
    /// throws `FileError`; this object then still holds the value.
    void set(const std::string& key, const Value& value);

private:
    template <typename T>
    std::optional<T> get(const std::string& key) const {
        const auto found = values_.find(key);
        if (found == values_.end() || !std::holds_alternative<T>(found->second)) return std::nullopt;
        return std::get<T>(found->second);
    }

    std::string path_;
    std::map<std::string, Value> values_;
};

}  // namespace quorvel
