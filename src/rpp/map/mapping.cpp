/*
 * Buses sit in one vector and a map holds each name's place there; a name made again keeps its
 * first format.
 */
#include "rpp/map/mapping.hpp"

#include "support/collections.hpp"

namespace quorvel::rpp::map {

void BusList::ensure(const std::string& name, const std::string& format) {
    if (indices_.try_emplace(name, buses_.size()).second) buses_.push_back({.name = name, .format = format});
}

ZelBus* BusList::find(const std::string& name) {
    const size_t* index = findValue(indices_, name);
    return index ? &buses_[*index] : nullptr;
}

}  // namespace quorvel::rpp::map
