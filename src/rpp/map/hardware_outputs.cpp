/*
 * Gives each REAPER hardware output that has a usable width a bus in the session, then points the
 * session's tracks at those buses by name. Track feeds are collected first, the master's output is
 * put in front of them, and with hardware buses switched off the whole list becomes internal
 * buses. The tracks receive their outputs last, from the feeds remembered in the first step.
 * Settings that a bus assignment cannot carry end up in the report.
 */
#include "rpp/map/hardware_outputs.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "rpp/map/main_path.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// Added to a destination that is not a stereo pair, and to a source that is one channel.
constexpr int64_t widthFlag = 1024;
// Six channels is 5.1. The limit holds for track feeds alone; the master's width is checked just
// by whether it has a format.
constexpr int64_t widestTrackOutput = 6;

// Channels count from 1 here and from 0 in the project: destination 2 gives channel 3, and
// destination 1026, with the flag taken off, gives channel 3 as well.
int64_t firstChannel(const RPPHWOut& output) {
    return (output.destination >= widthFlag ? output.destination - widthFlag : output.destination) + 1;
}

// A destination without the flag is a stereo pair, whatever the source says. Otherwise the source
// decides: from 2048 up, each further 1024 stands for two channels, so 2048 >> 9 is 4 and 3072 >>
// 9 is 6. From 1024 to 2047 it is one channel, and below that the feed is as wide as the track,
// with at least one channel.
int64_t outputChannelCount(const RPPHWOut& output, const RPPTrack& track) {
    if (output.destination < widthFlag) return 2;
    if (output.sourceChannels >= 2 * widthFlag) return output.sourceChannels >> 9;
    return output.sourceChannels >= widthFlag ? 1 : std::max<int64_t>(track.channelCount, 1);
}

/// What a feed does to its signal, which an extra output of a track cannot.
std::vector<std::string> droppedSettings(const RPPHWOut& output) {
    constexpr double tolerance = 0.0001;
    std::vector<std::string> settings;
    // Volume is a linear factor where 1 leaves the signal unchanged, so the distance from 1 is
    // what counts. The floor in the next line keeps the logarithm finite for a volume of zero.
    if (std::abs(output.volume - 1) >= tolerance) {
        settings.push_back(fmt::format("level {:+.1f} dB", decibels(std::max(output.volume, 1e-7))));
    }
    if (std::abs(output.pan) >= tolerance) settings.emplace_back("pan");
    if (output.lineValue5 != 0) settings.emplace_back("mute");
    if (output.mode != 0) settings.emplace_back("pre-fader tap");
    return settings;
}

// Holds the state of one mapping run. Buses are referred to by name throughout, so a bus can move
// within its list or change from hardware to internal without breaking a route already made.
class HardwareRouter {
public:
    HardwareRouter(Mapping& mapping, ZelSession& session)
        : project_(mapping.project), options_(mapping.options), report_(mapping.report), session_(session) {
        // Names already in use must be reserved before the first claim, or a track called like an
        // existing bus or sub-path would give two paths one name.
        for (const char* name : {"CR", "CR.L", "CR.R"}) names_.reserve(name);
        for (const ZelBus& bus : session.buses) {
            names_.reserve(bus.name);
            for (const ZelSubPath& subPath : bus.subPaths) names_.reserve(subPath.name);
        }
    }

    // `origins` runs parallel to the session's tracks, index for index, and a null first entry
    // says that the first session track is the master folder. Session tracks that share an origin
    // each receive all of its feeds.
    void route(const std::vector<const RPPTrack*>& origins) {
        for (const RPPTrack& source : project_.tracks) makeTrackBuses(source);
        const bool hasMasterTrack = !origins.empty() && !origins.front();
        if (hasMasterTrack && !project_.masterHardwareOutputs.empty()) routeMaster(session_.tracks.front());
        std::stable_partition(session_.buses.begin(), session_.buses.end(),
                              [](const ZelBus& bus) { return bus.name == masterBusName; });
        // This empties the list of hardware buses, so the closing summary below appears just when
        // physical buses remain.
        if (!options_.hardwareOutputBuses) makeBusesInternal(hasMasterTrack);
        for (size_t index = 0; index < origins.size(); ++index) {
            // The keys of `feeds_` are addresses of project tracks, so the null origin of the
            // master folder finds nothing and is not dereferenced.
            if (const auto* feeds = findValue(feeds_, origins[index])) {
                routeTrack(*origins[index], *feeds, session_.tracks[index]);
            }
        }
        if (session_.hardwareBuses.empty()) return;
        report_.addInfo("Hardware outputs", {},
                        fmt::format("Reconstructed {} physical-output bus(es) from Reaper HWOUT. Assign each to your "
                                    "hardware in Pro Tools I/O Setup › Output (the Output tab is machine-specific and "
                                    "can't be carried in the session).",
                                    session_.hardwareBuses.size()));
    }

private:
    struct Feed {
        std::string bus;
        const RPPHWOut* output;
    };

    ZelHardwareBus makeBus(const std::string& wantedName, std::string format, const RPPHWOut& output, int64_t width) {
        // The claimed name can differ from the wanted one, which is why callers take the name from
        // the finished bus.
        const std::string name = names_.claim(wantedName);
        ZelHardwareBus bus{.name = name, .format = std::move(format), .outputName = name};
        for (int64_t channel = 0; channel < width; ++channel) bus.channels.push_back(firstChannel(output) + channel);
        return bus;
    }

    void makeTrackBuses(const RPPTrack& source) {
        std::vector<std::string> busNames;
        for (const RPPHWOut& output : source.hardwareOutputs) {
            const int64_t width = outputChannelCount(output, source);
            const auto format = masterFormat(width);
            // Skipping drops this one feed; the track's others go on. A track whose feeds are all
            // skipped gets no entry in `feeds_` and keeps the output it had.
            if (!format || width > widestTrackOutput) {
                report_.addInfo("HW output skipped", {source.name},
                                fmt::format("Direct hardware output is {}-channel — only mono/stereo/5.0/5.1 physical "
                                            "buses are emitted so far.",
                                            width));
                continue;
            }
            // An unnamed track is called after its first channel: destination 4 gives "HW 5".
            const std::string name =
                source.name.empty() ? fmt::format("HW {}", firstChannel(output)) : source.name.str();
            session_.hardwareBuses.push_back(makeBus(name, *format, output, width));
            busNames.push_back(session_.hardwareBuses.back().name);
            feeds_[&source].push_back({busNames.back(), &output});
        }
        // With the main send off, the first feed replaces the main output, so there is no double
        // routing to report.
        if (busNames.empty() || source.mainSend.enabled == 0) return;
        report_.addInfo("Hardware + master output", {source.name},
                        fmt::format("Track feeds both the master and hardware; main output stays on the master chain, "
                                    "hardware {} emitted as PT {} → {}.",
                                    busNames.size() == 1 ? "feed" : "feeds", busNames.size() == 1 ? "send" : "sends",
                                    joined(busNames, ", ")));
    }

    // Needs at least one master hardware output, which `route` checks: both `front()` and the
    // `size() - 1` below depend on it. The width is the master's own channel count, not one worked
    // out from the output.
    void routeMaster(ZelTrack& master) {
        const auto format = masterFormat(project_.masterChannels);
        if (!format) {
            return report_.addInfo("Master output skipped", {},
                                   fmt::format("Reaper master hardware output is {}-channel — only "
                                               "mono/stereo/5.0/5.1/7.1.2 master buses are emitted so far; MASTER left "
                                               "on CR.",
                                               project_.masterChannels));
        }
        const RPPHWOut& output = project_.masterHardwareOutputs.front();
        const ZelHardwareBus bus = makeBus("MASTER Out", *format, output, project_.masterChannels);
        session_.hardwareBuses.insert(session_.hardwareBuses.begin(), bus);
        // Set before the control room is replaced, so that the replacement, which looks for tracks
        // still on the control room, passes the master by.
        master.commonExtras.edit().output = bus.name;
        if (options_.hardwareOutputBuses) replaceControlRoom(masterBusName);
        report_.addInfo("Master output", {},
                        fmt::format("Reaper master is routed to hardware ({}); PT MASTER folder now feeds physical bus "
                                    "`{}` — assign it to your output in I/O Setup.",
                                    bus.format, bus.name));
        nameDroppedSettings(master, {bus.name, &output}, true);
        if (const size_t others = project_.masterHardwareOutputs.size() - 1; others > 0) {
            report_.addWarning("Master output", {master.name},
                               fmt::format("{} of the Reaper master not carried — the {} folder plays only on `{}`, "
                                           "its first",
                                           counted(others, "further hardware output"), master.name, bus.name));
        }
    }

    void makeBusesInternal(bool hasMasterBus) {
        // The names survive the change, so the master's output and the collected feeds still
        // match. The physical channels are left behind.
        const auto internal = mapped(std::exchange(session_.hardwareBuses, {}), [](const ZelHardwareBus& bus) {
            return ZelBus{.name = bus.name, .format = bus.format};
        });
        session_.buses.insert(session_.buses.begin(), internal.begin(), internal.end());
        if (!internal.empty()) {
            report_.addInfo("Hardware outputs", {},
                            fmt::format("Hardware Output Buses is OFF — {} hardware bus(es) emitted as internal buses "
                                        "(no physical binding).",
                                        internal.size()));
        }
        session_.ptHints.removeControlRoom = true;
        // Without a master folder, tracks on the control room move to the front bus, which is the
        // first former hardware bus if there was one.
        if (!session_.buses.empty()) replaceControlRoom(hasMasterBus ? masterBusName : session_.buses.front().name);
    }

    void replaceControlRoom(const std::string& bus) {
        session_.ptHints.removeControlRoom = true;
        for (ZelTrack& track : session_.tracks) {
            if (track.commonExtras->output != controlRoomName) continue;
            // The master folder listens to the master bus, and is left for the user to bind rather than feed itself.
            if (track.commonExtras->input == bus) {
                track.commonExtras.edit().output.reset();
            } else {
                track.commonExtras.edit().output = bus;
            }
        }
    }

    /// Without a main send, the first feed is the track's output. No output has a fader, so what a feed does to its
    /// signal is named, whichever output it becomes.
    void routeTrack(const RPPTrack& source, std::span<const Feed> feeds, ZelTrack& track) {
        // With feeds A and B and the main send off, A becomes the output and B an extra one; with
        // it on, both are extra outputs.
        const bool replacesMainSend = source.mainSend.enabled == 0;
        for (const Feed& feed : feeds) {
            // Comparing addresses picks out the first feed even if another has equal contents; the
            // loop must therefore go by reference.
            const bool isOutput = replacesMainSend && &feed == &feeds.front();
            if (isOutput) {
                track.commonExtras.edit().output = feed.bus;
            } else {
                track.commonExtras.edit().extraOutputs.push_back(feed.bus);
            }
            nameDroppedSettings(track, feed, isOutput);
        }
    }

    void nameDroppedSettings(const ZelTrack& track, const Feed& feed, bool isOutput) {
        const auto dropped = droppedSettings(*feed.output);
        if (dropped.empty()) return;
        report_.addWarning("Hardware feed level", {track.name},
                           fmt::format("{} to '{}' becomes {}, which has no fader — {} dropped. Bake the feed "
                                       "level or route via a dedicated bus if it must be heard.",
                                       isOutput ? "Hardware feed" : "Parallel hardware feed", feed.bus,
                                       isOutput ? "the track's Pro Tools output" : "a Pro Tools multi-assign output",
                                       joined(dropped, ", ")));
    }

    const RPPProject& project_;
    const TrackDataOptions& options_;
    RPPPreflightReport& report_;
    ZelSession& session_;
    UniqueNames names_{" ", 2};
    // Keys and the `output` pointers point into the project, which must stay unchanged while the
    // router lives.
    std::unordered_map<const RPPTrack*, std::vector<Feed>> feeds_;
};

}  // namespace

void mapHardwareOutputs(Mapping& mapping, const std::vector<const RPPTrack*>& origins, ZelSession& session) {
    HardwareRouter(mapping, session).route(origins);
}

}  // namespace quorvel::rpp::map
