/*
 * Turns a terse one-line project text into a parsed and mapped session that a test can query by
 * track name, output or report category. The text helpers nest: an item's text goes into a track's
 * lines, and track texts are joined into the body given to the constructor, which parses and maps
 * them at once.
 */
#pragma once

#include "rpp/map/session.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel::rpp::map {

/// A small project, written with ";" between its lines, and what the mapping makes of it.
struct MappedProject {
    // Every ";" becomes a line break, so no name or value in the body can contain one. The root
    // chunk is left without a closing ">".
    explicit MappedProject(const std::string& body, const TrackDataOptions& options = {},
                           const std::optional<std::string>& folder = std::nullopt,
                           std::optional<int64_t> forcedRate = std::nullopt)
        : session(makeSession(read::parse(replacingAll("<REAPER_PROJECT;" + body, ";", "\n")), folder, options, report,
                              forcedRate)) {}

    // The first match wins, and the reference lives only as long as this object.
    const ZelTrack& track(const std::string& name) const {
        for (const ZelTrack& track : session.tracks) {
            if (track.name == name) return track;
        }
        throw Error("No track " + name);
    }

    /// Each track as "name>output".
    std::vector<std::string> outputs() const {
        // A track without an output gives "A>".
        return mapped(session.tracks,
                      [](const ZelTrack& track) { return track.name + ">" + track.commonExtras->output.value_or(""); });
    }

    /// The descriptions of the report's entries of one category.
    std::vector<std::string> entries(std::string_view category) const {
        std::vector<std::string> descriptions;
        for (const auto& entry : report.entries) {
            if (entry.category == category) descriptions.push_back(entry.description());
        }
        return descriptions;
    }

    // Must stay declared before the session, whose initializer fills it.
    RPPPreflightReport report;
    ZelSession session;
};

inline std::string trackText(const std::string& name, const std::string& lines = {}) {
    return "<TRACK;NAME '" + name + "';" + lines + ";>;";
}

inline std::string sourceText(const std::string& file) { return "<SOURCE WAVE;FILE '" + file + "';>;"; }

/// An item of two seconds, unless `lines` say otherwise.
inline std::string itemText(const std::string& file, const std::string& lines = {}) {
    return "<ITEM;LENGTH 2;" + sourceText(file) + lines + ";>;";
}

// Unlike in an audio item, the extra lines precede the source; the events go inside it.
inline std::string midiItemText(const std::string& events = {}, const std::string& lines = {}) {
    return "<ITEM;LENGTH 2;" + lines + ";<SOURCE MIDI;" + events + ";>;>;";
}

}  // namespace quorvel::rpp::map
