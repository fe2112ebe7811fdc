#pragma once

#include <unordered_map>

#include "ptx/format/block.hpp"

namespace quorvel::ptx::write {

/// What a strip has to know of a bus, a sub-path or a hardware output in order to be bound to it.
struct BusInfo {
    format::Block definition;
    int64_t ordinal = 0;  ///< The place of the definition, from 1.
    uint8_t formatCode = 0;
    std::optional<uint8_t> layoutCode{};  ///< Only a path with height channels has these two.
    std::optional<uint8_t> subLayoutCode{};
    format::Identifier pathID{};
    std::optional<format::Identifier> secondaryID{};  ///< For a sub-path, that of its parent.
};

/// By name. Like the definitions, the names are views that are good until the image changes.
using BusInfos = std::unordered_map<std::string_view, BusInfo>;

/// The paths of a session. Of several with one name, the first counts.
BusInfos busInfos(ByteView image);

/// The highest channel number that any path has; 0 when there is none.
uint16_t highestPathChannel(ByteView image);

}  // namespace quorvel::ptx::write
