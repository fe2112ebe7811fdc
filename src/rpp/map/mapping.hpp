#pragma once

#include <exception>

#include "model/repeat_allowance.hpp"
#include "model/track_data_options.hpp"
#include "rpp/map/pool.hpp"
#include "rpp/map/time_base.hpp"
#include "rpp/read/main_folder.hpp"
#include "rpp/read/project.hpp"

namespace quorvel::rpp::map {

using rpp::read::masterBusName;
using rpp::read::masterTrackName;

/// The output of a track that plays on the main monitor path.
constexpr const char* controlRoomName = "CR";

/// A session track, with what the routing needs to know of its origin.
struct MappedTrack {
    ZelTrack track;
    const read::RPPTrack* source = nullptr;
    std::optional<SharedText> folder;         ///< The routing folder around it.
    std::optional<std::string> pannerFormat;  ///< What its surround panner puts out.
};

/// The buses of a session, each name once, in the order in which they were made.
class BusList {
public:
    /// Makes the bus unless there is one of that name.
    void ensure(const std::string& name, const std::string& format);

    /// The bus of that name, or null. Valid until the next one is made.
    ZelBus* find(const std::string& name);

    const std::vector<ZelBus>& all() const { return buses_; }

private:
    std::vector<ZelBus> buses_;
    std::unordered_map<std::string, size_t> indices_;
};

/// Thrown where a track that is mapped beside others would use what the tracks before it change, the names taken and
/// the buses made: that track is mapped again in its turn.
struct NeedsItsTurn : std::exception {
    const char* what() const noexcept override { return "a track mapped beside others needs its turn"; }
};

/// What the passes of one mapping share.
struct Mapping {
    const read::RPPProject& project;
    /// The same project where the mapping owns it, so that each track's items are given up once they are mapped.
    read::RPPProject* ownedProject = nullptr;
    const TrackDataOptions& options;
    RPPPreflightReport& report;
    SourceFiles& sources;
    /// What the repeats of looped and pooled MIDI items make, which every track's mapping takes from.
    RepeatAllowance& repeats;
    TimeBase time;
    double videoFramesPerSecond;
    UniqueNames trackNames{};
    MediaPool pool;
    BusList buses;

    /// In project order. Those made of one REAPER track are neighbours, and the one that has its receives is the last.
    std::vector<MappedTrack> tracks;

    /// Whether this maps one track beside others, into a report, a pool and a list of tracks of its own.
    bool besideOthers = false;

    /// The names that tracks take, which each track adds to in its turn.
    UniqueNames& namesInTurn() {
        if (besideOthers) throw NeedsItsTurn();
        return trackNames;
    }

    /// The buses, which each track adds to in its turn.
    BusList& busesInTurn() {
        if (besideOthers) throw NeedsItsTurn();
        return buses;
    }
};

/// The name of the folder that holds all top-level tracks: that of the Pro Tools master fader which the project's
/// master stands for, else `masterTrackName`.
inline std::string mainFolderName(const read::RPPProject& project) {
    return project.masterFaderName.empty() ? masterTrackName : project.masterFaderName;
}

/// The bus that a folder or an aux track listens to.
inline std::string busName(std::string_view trackName) { return std::string(trackName).append(" Bus"); }

}  // namespace quorvel::rpp::map
