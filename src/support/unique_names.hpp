#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {

/// Hands out names so that no two are equal, in constant time for each however many collide.
class UniqueNames {
public:
    /// A taken "Vox" becomes "Vox" + `separator` + the first free number from `firstNumber`.
    explicit UniqueNames(std::string separator = ".", int64_t firstNumber = 1);

    /// Marks a name as taken; false when it already was.
    bool reserve(std::string_view name);

    /// Takes `stem` + `ending`, or the first free name with a number between the two.
    std::string claim(std::string_view stem, std::string_view ending = {});

private:
    std::string separator_;
    int64_t firstNumber_;
    std::unordered_set<std::string> taken_;
    /// A long name is kept by its hash alone, so that a name of many megabytes is not held twice. Two long names
    /// whose hashes agree count as one: the later is numbered though it need not be, and no two names are equal.
    std::unordered_set<size_t> takenLong_;
    std::unordered_map<std::string, int64_t> nextNumber_;
};

}  // namespace quorvel
