#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

/// A stretch of the command line. A flag counts where it first stands, and only when it is spelled exactly.
class Arguments {
public:
    explicit Arguments(std::span<const std::string> words) : words_(words) {}

    size_t size() const { return words_.size(); }
    const std::string& operator[](size_t index) const { return words_[index]; }

    bool has(std::string_view flag) const { return after(flag).has_value(); }

    /// All that follows the flag.
    std::optional<Arguments> after(std::string_view flag) const {
        for (size_t i = 0; i < words_.size(); ++i) {
            if (words_[i] == flag) return Arguments(words_.subspan(i + 1));
        }
        return std::nullopt;
    }

    /// The word that follows the flag, whatever it looks like.
    std::optional<std::string> value(std::string_view flag) const {
        const auto rest = after(flag);
        if (!rest || rest->words_.empty()) return std::nullopt;
        return rest->words_.front();
    }

private:
    std::span<const std::string> words_;
};

}  // namespace quorvel
