/*
 * Splits fader entries and panners into their parts by walking the payload in order. Every read
 * moves the cursor past what it took, so the calls in `faderParts` must keep the order in which
 * `faderBlock` writes.
 */
#include "ptx/write/strips/fader_lookup.hpp"

#include "ptx/write/strips/strip_lookup.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

/// Reads a payload from front to back. Lane points can look like blocks, so nothing is searched for.
class PayloadCursor {
public:
    explicit PayloadCursor(const Block& parent) : parent_(parent) {}

    bool isAtEnd() const { return at_ >= parent_.payload.size(); }

    template <typename T>
    T value() {
        // `std::exchange` yields the old offset while moving on: a 16-bit value at 10 is read
        // there and leaves the cursor at 12.
        const Field<T> field{std::exchange(at_, at_ + sizeof(T))};
        return stripPart(parent_.read(field));
    }

    Block child() {
        const Block found = stripPart(parent_.childAt(at_));
        at_ = parent_.endOf(found);
        return found;
    }

    LaneSlot slot() {
        LaneSlot slot{at_, {}};
        if (value<uint8_t>() != 0) slot.lane = child();
        return slot;
    }

private:
    const Block& parent_;
    size_t at_ = 0;
};

}  // namespace

FaderParts faderParts(const Block& entry) {
    PayloadCursor cursor(entry);
    FaderParts parts;
    parts.entry = entry;
    parts.state = cursor.child();
    for (auto count = cursor.value<uint16_t>(); count > 0; --count) parts.assignments.push_back(cursor.child());
    parts.volume = stripPart(cursor.slot().lane);
    parts.mute = stripPart(cursor.slot().lane);
    // Unlike volume and mute, this lane may be absent, so the whole slot is kept.
    parts.lfe = cursor.slot();
    parts.leftPanner = cursor.child();
    parts.rightPanner = cursor.child();
    return parts;
}

std::vector<LaneSlot> laneSlots(const Block& panner) {
    std::vector<LaneSlot> slots;
    // Each slot takes at least its flag byte, so the loop ends.
    for (PayloadCursor cursor(panner); !cursor.isAtEnd();) slots.push_back(cursor.slot());
    return slots;
}

}  // namespace quorvel::ptx::write
