#pragma once

#include "ptx/read/fade_settings.hpp"
#include "ptx/read/placements.hpp"
#include "ptx/read/rulers.hpp"

namespace quorvel::ptx::read {

/// One clip on one channel, in samples.
struct PTXClipPlacement {
    int64_t regionIndex = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t sourceIn = 0;
    double groupGainDB = 0;  ///< What the groups around it add to the gain of its region.
    bool muted = false;
    std::optional<RGB> color;
};

/// One fade on one channel.
struct PTXFade {
    int64_t position = 0;  ///< The start of a fade-in, the end of a fade-out.
    const FadeSettingsEntry* settings = nullptr;
    bool wasInTicks = false;
};

/// A clip group on a playlist that holds no audio, such as a label of a cue, which no clip stands for.
struct PTXEmptyGroup {
    std::string name;
    int64_t start = 0;
};

/// What one channel plays. The clips are in time order and hold no groups.
struct Arrangement {
    std::vector<PTXClipPlacement> clips;
    std::vector<PTXFade> fades;
    std::vector<PTXEmptyGroup> emptyGroups;  ///< Those placed on the channel itself, not inside another group.
    std::vector<const FadeSettingsEntry*> unreadFades;  ///< The entry of each fade left out as it does not read.
    std::vector<Placement::DamagedKind> damagedKinds;   ///< Of the clips read by their place though their kind is none.
};

/// Works out what the channels of a session play.
class Arranger {
public:
    Arranger(const PTXParser& parser, const SessionClock& clock, const std::vector<PTXRegion>& regions,
             const std::vector<ClipGainEntry>& gains, Allowance& allowance);

    /// The result refers to this object.
    Arrangement arrange(const format::Block& channel) const;

private:
    struct Range {
        int64_t start;
        int64_t end;
    };

    Arrangement arrange(const format::Block& channel, size_t depth) const;
    void expandGroup(const Placement& placement, Range range, size_t depth, Arrangement& out) const;

    const SessionClock& clock_;
    const std::vector<PTXRegion>& regions_;
    const std::vector<ClipGainEntry>& gains_;
    Allowance& allowance_;
    bool isOlderLayout_;
    std::vector<FadeSettingsEntry> fadeSettings_;
    std::vector<PTXRegion> groups_;
    std::vector<format::Block> groupChannels_;
};

}  // namespace quorvel::ptx::read
