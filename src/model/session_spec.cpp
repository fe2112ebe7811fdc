/*
 * Converts fade types and send slots to their texts and back; text or a slot number that has no
 * counterpart gives nullopt.
 */
#include "model/session_spec.hpp"

#include <array>

namespace quorvel {
namespace {

// Indexed by the value of `PTXFadeType`, so the order must be that of its cases: "crossfade" at 2
// is `PTXFadeType::crossfade`.
constexpr std::array<std::string_view, 3> fadeTypeTexts{"in", "out", "crossfade"};

template <typename Case, size_t count>
std::optional<Case> caseWithText(const std::array<std::string_view, count>& texts, std::string_view text) {
    for (size_t i = 0; i < count; ++i) {
        if (texts[i] == text) return static_cast<Case>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawText(PTXFadeType type) { return fadeTypeTexts.at(static_cast<size_t>(type)); }

std::optional<PTXFadeType> fadeTypeFromRawText(std::string_view text) {
    return caseWithText<PTXFadeType>(fadeTypeTexts, text);
}

std::optional<std::string> sendSlotLetter(int64_t slot) {
    // Checked before the cast to `char`, which would cut a large slot down to some unrelated
    // character.
    if (slot < 0 || slot >= sendSlotCount) return std::nullopt;
    return std::string(1, static_cast<char>('A' + slot));
}

std::optional<int64_t> sendSlotIndex(std::string_view letter) {
    // The size is tested first, as an empty text has no `letter[0]`. Lower case is refused: "C"
    // gives 2, "c" nothing.
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] >= 'A' + sendSlotCount) return std::nullopt;
    return letter[0] - 'A';
}

}  // namespace quorvel
