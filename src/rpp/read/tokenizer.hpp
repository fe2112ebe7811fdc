#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rpp::read {

class UnreadValues;

/// The words of a line, with their quotes. A quote (", ' or `) opens only at the start of a word or straight after a
/// closing quote, and there is no escape character.
std::vector<std::string_view> tokenize(std::string_view line);

/// The token without one enclosing pair of quotes.
std::string_view unquote(std::string_view token);

/// The text without leading and trailing blanks, tabs and other Unicode space separators.
std::string_view trimmedSpaces(std::string_view text);

/// A whole token as a decimal or hexadecimal real number.
std::optional<double> parseDouble(std::string_view token);

/// A whole token as hexadecimal digits with an optional sign.
std::optional<int64_t> parseHexInt(std::string_view token);

/// A keyword and its values, which count from 1. It refers to the text of its line, and splits the line only as far
/// as the values that are asked for, each once, so that a line costs no more than the words that are read of it. A
/// value that is there but does not read as the number it is read for is noted in `unread`, where one is given.
class Statement {
public:
    explicit Statement(std::string_view line, UnreadValues* unread = nullptr);

    /// Whether the line has a value at `index`.
    bool has(size_t index) const { return index < count_ || splitsUpTo(index); }

    /// Every word of the line, the keyword first.
    std::span<const std::string_view> tokens() const {
        splitsUpTo(SIZE_MAX);
        return {count_ <= inlineCount ? inline_.data() : spilled_.data(), count_};
    }
    std::string_view keyword() const { return token(0); }

    /// The last word of the line, found without keeping those in front of it.
    std::string_view last() const;

    /// Calls `visit` with each word from `index` on, without keeping those that are not split yet.
    template <typename Visit>
    void forEachFrom(size_t index, Visit visit) const {
        for (size_t split = index; split < count_; ++split) visit(token(split));
        std::string_view rest = rest_;
        for (size_t position = count_; const auto word = nextWord(rest); ++position) {
            if (position >= index) visit(*word);
        }
    }

    /// A value as written; nothing when it is missing.
    std::string_view token(size_t index) const {
        if (!has(index)) return {};
        return count_ <= inlineCount ? inline_[index] : spilled_[index];
    }

    /// A value converted; empty when it is missing or no such number.
    std::optional<int64_t> integer(size_t index) const;
    std::optional<double> real(size_t index) const { return parseDouble(token(index)); }

    /// Stores a value in `field`, which stays as it is when the value is missing or does not convert.
    void read(size_t index, int64_t& field) const { field = noted(index, integer(index)).value_or(field); }
    void read(size_t index, double& field) const { field = noted(index, real(index)).value_or(field); }
    void read(size_t index, bool& field) const { field = noted(index, integer(index)).value_or(field) != 0; }
    void read(size_t index, std::optional<int64_t>& field) const;
    void read(size_t index, std::string& field) const;

    /// Notes the value at `index`, which is there, as one that does not read.
    void noteUnread(size_t index) const;

    /// `value`, read from the value at `index`; a value that is there but gives none is noted.
    template <typename Number>
    std::optional<Number> noted(size_t index, std::optional<Number> value) const {
        if (!value && unread_ && has(index)) noteUnread(index);
        return value;
    }

private:
    /// Lines with up to this many words, nearly all, keep them without an allocation of their own.
    static constexpr size_t inlineCount = 16;

    /// The next word of `rest`, which it leaves behind; nothing when only blanks are left.
    static std::optional<std::string_view> nextWord(std::string_view& rest);

    /// Splits off further words until the one at `index` is there or the line ends; whether it is there.
    bool splitsUpTo(size_t index) const;

    // Split on demand, by a reader that holds the statement as const.
    mutable std::string_view rest_;  ///< What is not split yet.
    mutable std::array<std::string_view, inlineCount> inline_;
    mutable std::vector<std::string_view> spilled_;  ///< All the words split so far of a longer line.
    mutable size_t count_ = 0;
    UnreadValues* unread_;
};

}  // namespace quorvel::rpp::read
