#pragma once

#include "ptx/format/block.hpp"
#include "ptx/format/mixer_layout.hpp"

// The blocks of a track's input, its fader and its sends.

namespace quorvel::ptx::write {

/// The path that a fader feeds.
struct Assignment {
    std::string_view name;
    int64_t ordinal = 0;
    format::Identifier identifier{};
    std::optional<format::Identifier> parentIdentifier{};  ///< That of the bus, for a sub-path.
    uint8_t formatCode = 0;
    std::optional<uint8_t> layoutCode{};
    std::optional<uint8_t> subLayoutCode{};
    bool active = true;
    bool trackIsActive = true;
};

/// Its block, padded with zeros to `minimumSpan`.
Bytes assignmentBlock(const Assignment& assignment, size_t minimumSpan = 0);

/// The block in which a strip lists the assignment blocks of its outputs once more.
Bytes outputListBlock(const std::vector<Bytes>& assignments);

/// The bytes of a strip's body that name its input. No input has an empty name and no identifier.
Bytes inputAssignment(std::string_view name, const std::optional<format::Identifier>& identifier, uint8_t formatCode);

/// One of the two panners of a fader: lanes in its first slots, no lane in the others.
struct PannerShape {
    size_t lanes = 0;
    int64_t restingPan = 0;
};

/// The panner of a fader that has no use for more than its first two slots.
constexpr PannerShape shortPanner{.lanes = 2};

/// Where the control in a slot of a panner rests.
int64_t restingValue(size_t slot, int64_t restingPan);

/// A slot of a fader entry or a panner that holds this lane.
Bytes filledSlot(ByteView lane);

struct FaderSpec {
    std::vector<Bytes> assignments{};
    PannerShape left = shortPanner;  ///< Or the only one.
    PannerShape right = shortPanner;
    bool hasLFE = false;
    bool preFader = false;
    bool muted = false;
};

/// The panners of a fader of a mono or stereo track. Into a path of at most two channels only the pan has a lane, as in
/// sessions that Pro Tools saves; into a wider one every slot has one. A mono track's second panner is empty.
FaderSpec pannedFader(std::string_view trackFormat, bool isSurround);

/// The bytes of a panner.
Bytes pannerBlock(const PannerShape& panner);

/// A fader entry at 0 dB, with no automation.
Bytes faderBlock(const FaderSpec& fader);

}  // namespace quorvel::ptx::write
