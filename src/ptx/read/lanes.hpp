#pragma once

#include "model/automation.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/rulers.hpp"

namespace quorvel::ptx::read {

template <typename Value>
struct LanePoint {
    int64_t pos;
    Value value;
};

/// The points of a lane record as they are stored, as far as it holds them whole.
template <typename Value>
std::vector<LanePoint<Value>> readLanePoints(ByteView record) {
    constexpr Field<Value> firstValue{format::laneRecord::firstValue};
    constexpr Field<uint32_t> distance{0};
    constexpr Field<Value> value{distance.end()};

    const size_t count = readField(record, format::laneRecord::pointCount).value_or(0);
    if (count == 0 || !readField(record, firstValue)) return {};
    const int64_t first = *readField(record, format::laneRecord::firstPosition);
    std::vector<LanePoint<Value>> points{{first, *readField(record, firstValue)}};
    for (const ByteView point : readRecords(record, firstValue.end(), count - 1, value.end())) {
        points.push_back({first + *readField(point, distance), *readField(point, value)});
    }
    return points;
}

// A lane block's points, placed in samples; none without a block. One point is a control that does not move.

std::vector<ParameterPoint> decodeLane(const std::optional<format::Block>& lane, const SessionClock& clock);
std::vector<VolumePoint> decodeVolumePoints(const std::optional<format::Block>& lane, const SessionClock& clock);
std::vector<PanPoint> decodePanPoints(const std::optional<format::Block>& lane, const SessionClock& clock);
std::vector<MutePoint> decodeMutePoints(const std::optional<format::Block>& lane, const SessionClock& clock);

}  // namespace quorvel::ptx::read
