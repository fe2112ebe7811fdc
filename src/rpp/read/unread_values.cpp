/*
 * Keeps, for each keyword, the first value that did not read and a count of them, and turns its
 * place into a line number only when the list is asked for. Places are addresses that are compared
 * and subtracted, so they must all lie in the one text later given to inLinesOf().
 */
#include "rpp/read/unread_values.hpp"

#include <algorithm>

#include "support/text.hpp"

namespace quorvel::rpp::read {
namespace {

/// Enough of a value to know it by; a damaged line may hold megabytes.
constexpr size_t shownLength = 40;

}  // namespace

void UnreadValues::note(std::string_view keyword, std::string_view value) {
    auto found = byKeyword_.find(keyword);
    if (found == byKeyword_.end()) {
        // The count starts at 0 and is raised below, for a new keyword as for a known one. Later
        // values only count, so a reader has to note them in text order.
        found = byKeyword_.emplace(std::string(keyword), First{.at = value.data()}).first;
        found->second.value =
            value.size() > shownLength ? std::string(value.substr(0, shownLength)) + "…" : std::string(value);
    }
    ++found->second.count;
}

void UnreadValues::add(const UnreadValues& other) {
    for (const auto& [keyword, first] : other.byKeyword_) {
        auto [found, isNew] = byKeyword_.try_emplace(keyword, first);
        // A new entry was copied with its count; going on would add that count twice.
        if (isNew) continue;
        // The lower address is the earlier value, so the readers can be merged in any order.
        if (first.at < found->second.at) {
            found->second.at = first.at;
            found->second.value = first.value;
        }
        found->second.count += first.count;
    }
}

std::vector<RPPUnreadValue> UnreadValues::inLinesOf(std::string_view text) const {
    std::vector<std::pair<const char*, RPPUnreadValue>> found;
    for (const auto& [keyword, first] : byKeyword_) {
        found.push_back({first.at, {.keyword = keyword, .value = first.value, .count = first.count}});
    }
    // The map is ordered by keyword, but the scan below only moves forward.
    std::ranges::sort(found, {}, &std::pair<const char*, RPPUnreadValue>::first);
    // The lines are counted in one pass as far as the last value: a value never begins its line.
    std::vector<RPPUnreadValue> values;
    int64_t line = 1;
    size_t at = 0;
    for (auto& [where, value] : found) {
        const auto offset = static_cast<size_t>(where - text.data());
        while (at < offset) {
            const size_t breakLength = lineBreakLength(text.substr(at));
            if (breakLength > 0) {
                ++line;
                at += breakLength;
            } else {
                ++at;
            }
        }
        value.line = line;
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace quorvel::rpp::read
