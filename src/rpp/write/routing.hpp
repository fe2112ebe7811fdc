#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/zel_session.hpp"

namespace quorvel::rpp::write {

using TrackList = std::vector<const ZelTrack*>;

/// Answers questions about a session's buses and the tracks that feed and receive them. Of two buses with one name or
/// id, the first counts. A session without routing data has no buses here, and its tracks lead nowhere.
class Routing {
public:
    explicit Routing(const ZelSession& session);

    const ZelBus* findBus(std::string_view name) const;
    const ZelBus* parentOf(const ZelBus& bus) const;

    /// The name of the parent for a sub-path, else the name itself.
    std::string_view wholeBus(std::string_view name) const;

    /// The whole bus that the track's output feeds.
    std::optional<std::string_view> outputBus(const ZelTrack& track) const;

    /// The format of `outputBus`.
    std::optional<std::string_view> outputFormat(const ZelTrack& track) const;

    /// The sub-path that the track's output names, or null.
    const ZelBus* outputSubPath(const ZelTrack& track) const;

    /// The first channel of its parent that the track's output sub-path takes, as REAPER counts; else 0.
    int64_t outputChannelOffset(const ZelTrack& track) const;

    /// The format of a bus, or of the bus that feeds the track of that name.
    std::optional<std::string_view> formatByName(std::string_view name) const;

    /// The track's own format, but for an aux track that of its input.
    std::string_view trackFormat(const ZelTrack& track) const;

    /// The source code for a receive that stands for the track's output.
    int64_t outputChannelCode(const ZelTrack& track) const;

    bool isPhysicalOutput(std::string_view name) const;

    /// The tracks that hear a bus, in track order.
    std::span<const ZelTrack* const> receivers(std::string_view bus) const;

private:
    void findReceivers(const ZelSession& session);
    TrackList inheritedReceivers(const ZelBus& bus) const;

    bool hasRoutingData_;
    std::unordered_map<std::string_view, const ZelBus*> busByName_;
    std::unordered_map<int64_t, const ZelBus*> busById_;
    std::unordered_map<std::string_view, std::string_view> formatByName_;
    std::unordered_map<std::string_view, TrackList> busReceivers_;
};

}  // namespace quorvel::rpp::write
