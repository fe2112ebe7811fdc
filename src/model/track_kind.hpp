#pragma once

#include <string>
#include <string_view>

#include "support/heap_optional.hpp"

namespace quorvel {

/// What a track is. A kind that this program does not know is carried as its text.
class ZelTrackKind {
public:
    enum Case { audio, aux, routingFolder, folder, master, vca, midi, instrument, video, other };

    ZelTrackKind(Case which = audio) : case_(which) {}

    /// The case with exactly this raw text, else `other` carrying it.
    static ZelTrackKind fromRawText(std::string_view text);

    Case which() const { return case_; }
    std::string_view rawText() const;

    /// A MIDI or an instrument track.
    bool holdsMIDI() const { return case_ == midi || case_ == instrument; }

    bool operator==(const ZelTrackKind&) const = default;

private:
    Case case_;
    HeapOptional<std::string> otherText_;  ///< Set only for `other`, which few tracks are.
};

}  // namespace quorvel
