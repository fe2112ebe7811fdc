/*
 * Turns track kinds into raw texts and back through one table indexed by the enum's cases, so the
 * table must keep their order.
 */
#include "model/track_kind.hpp"

#include <algorithm>
#include <array>

namespace quorvel {
namespace {

constexpr std::array<std::string_view, ZelTrackKind::other> rawTexts{
    "audio", "aux", "routing_folder", "folder", "master", "vca", "MIDI", "Instrument", "video"};

}  // namespace

ZelTrackKind ZelTrackKind::fromRawText(std::string_view text) {
    // A text's index is its case: "aux" gives 1, and a miss gives 9, which is `other`.
    ZelTrackKind kind(static_cast<Case>(std::ranges::find(rawTexts, text) - rawTexts.begin()));
    if (kind.case_ == other) kind.otherText_ = std::string(text);
    return kind;
}

std::string_view ZelTrackKind::rawText() const {
    if (case_ != other) return rawTexts[case_];
    return otherText_ ? std::string_view(*otherText_) : std::string_view();
}

}  // namespace quorvel
