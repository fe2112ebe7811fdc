#pragma once

#include <string>
#include <vector>

namespace quorvel::test {

/// The lines of a program's output, empty ones among them; a last newline ends the last line and adds none.
std::vector<std::string> linesOf(const std::string& text);

/// The lines that are not empty.
std::vector<std::string> nonEmptyLinesOf(const std::string& text);

}  // namespace quorvel::test
