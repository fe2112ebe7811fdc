/*
 * Splits text into lines that own their characters and so outlive it.
 */
#include "testing/texts.hpp"

#include "support/text.hpp"

namespace quorvel::test {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string_view line : split(text, '\n')) lines.emplace_back(line);
    // Drops one empty piece at most: "a\n\n" splits into "a", "" and "", and keeps "a" and "".
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> nonEmptyLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string_view line : splitSkippingEmpty(text, '\n')) lines.emplace_back(line);
    return lines;
}

}  // namespace quorvel::test
