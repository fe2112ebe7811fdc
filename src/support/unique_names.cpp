/*
 * Keeps the names given out, and numbers a claimed name that is already taken until a free one is
 * found.
 */
#include "support/unique_names.hpp"

#include <functional>
#include <string_view>

namespace quorvel {

namespace {

/// Names longer than this are kept by their hash.
constexpr size_t longestKeptName = 4096;

}  // namespace

bool UniqueNames::reserve(std::string_view name) {
    if (name.size() <= longestKeptName) return taken_.emplace(name).second;
    return takenLong_.insert(std::hash<std::string_view>{}(name)).second;
}

UniqueNames::UniqueNames(std::string separator, int64_t firstNumber)
    : separator_(std::move(separator)), firstNumber_(firstNumber) {}

std::string UniqueNames::claim(std::string_view stem, std::string_view ending) {
    std::string name = std::string(stem).append(ending);
    if (reserve(name)) return name;
    // The reference keeps the count in the map, so a later claim goes on where this one stopped:
    // "Vox" claimed three times gives "Vox", "Vox.1" and "Vox.2" by default.
    int64_t& number = nextNumber_.try_emplace(name, firstNumber_).first->second;
    do {
        name.assign(stem).append(separator_).append(std::to_string(number++)).append(ending);
    } while (!reserve(name));
    return name;
}

}  // namespace quorvel
