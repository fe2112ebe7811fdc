#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rpp::read {

/// The values of a keyword's lines that do not read as the numbers that they must be.
struct RPPUnreadValue {
    std::string keyword;
    int64_t line = 0;   ///< The first such line, counting from 1.
    std::string value;  ///< Its value as written, cut short where it is long.
    int64_t count = 0;  ///< The lines of the keyword that hold such a value.

    bool operator==(const RPPUnreadValue&) const = default;
};

/// What the readers of one text found that does not read, for each keyword the first and how many. Each thread that
/// reads a part of the text keeps its own.
class UnreadValues {
public:
    /// `value` lies in the text that is read.
    void note(std::string_view keyword, std::string_view value);

    /// Takes in what another reader of the same text found.
    void add(const UnreadValues& other);

    /// Each keyword once, with the line of its first in `text`, in the order of the text.
    std::vector<RPPUnreadValue> inLinesOf(std::string_view text) const;

private:
    struct First {
        const char* at = nullptr;
        std::string value;
        int64_t count = 0;
    };

    std::map<std::string, First, std::less<>> byKeyword_;
};

}  // namespace quorvel::rpp::read
