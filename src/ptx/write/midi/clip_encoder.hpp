#pragma once

#include <map>
#include <tuple>

#include "model/midi.hpp"
#include "ptx/format/block.hpp"
#include "support/unique_names.hpp"

namespace quorvel::ptx::write {

/// Turns the MIDI clips of a session into timelines, regions and data. Clips of equal name, length and content share
/// one region and one chunk of data, on whichever timelines they lie.
class MIDIClipEncoder {
public:
    /// `sessionStart` is the tick at the session's first sample, below 0 where bar 1 lies after it.
    explicit MIDIClipEncoder(int64_t sessionStart = 0) : sessionStart_(std::min<int64_t>(sessionStart, 0)) {}

    /// The block of one playlist. A clip that starts before the session, or holds events before its own start, is
    /// moved to the start, with a warning.
    Bytes makeTimelineBlock(std::string_view name, const format::Identifier& identifier,
                            std::span<const ZelMIDIClip> clips);

    /// The blocks that the timelines made so far refer to.
    Bytes makeMIDIData() const;
    Bytes makeRegionList() const;

private:
    int64_t payloadIndex(const ZelMIDIClip& clip);

    /// By name, length and encoded events.
    std::map<std::tuple<std::string, int64_t, Bytes>, int64_t> indexes_;
    int64_t sessionStart_;
    UniqueNames regionNames_{"-", 2};
    Bytes payloads_;
    Bytes regions_;
};

}  // namespace quorvel::ptx::write
