#include "rpp/map/main_path.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <map>

#include "model/channel_format.hpp"
#include "rpp/map/automation.hpp"
#include "rpp/map/track_format.hpp"
#include "support/collections.hpp"
#include "support/text.hpp"

namespace quorvel::rpp::map {

using namespace read;

namespace {

/// Wider formats rank higher, except that 9.1.4 only equals 7.1.4.
int64_t formatRank(const std::string& format) { return channelCount(format == "9.1.4" ? "7.1.4" : format); }

bool feedsMaster(const MappedTrack& made) {
    return !made.folder && made.source->mainSend.enabled == 1 && made.track.kind != ZelTrackKind::video &&
           made.track.kind != ZelTrackKind::midi;
}

std::string outputFormat(const MappedTrack& made) { return made.pannerFormat.value_or(made.track.format); }

std::string chooseMasterFormat(const RPPProject& project, std::vector<std::string> candidates) {
    // REAPER's master is as wide as it says, stereo unless it says more, however narrow the tracks that feed it.
    if (const auto declared = masterFormat(project.masterChannels)) candidates.push_back(*declared);
    return std::ranges::max(candidates, {}, formatRank);
}

/// The part of the master that a narrower format plays on; empty when it takes the whole bus.
std::optional<ZelSubPath> masterSubPath(const ZelBus& master, const std::string& format) {
    if (format == master.format || master.format == "stereo") return std::nullopt;
    for (const ZelSubPath& subPath : defaultSubPaths(master.format)) {
        if (subPath.format == format && format != "mono") {
            return ZelSubPath{master.name + "." + format, format, subPath.channels};
        }
    }
    if (format != "mono" && format != "stereo") return std::nullopt;
    const int64_t right = master.format == "4.0" ? 1 : 2;
    return ZelSubPath{master.name + ".Stereo", "stereo", {0, right}};
}

/// The master's balance on the folder's pan faders, as a stereo track's; a wider master has no pan to hold it.
void mapMasterPan(Mapping& mapping, ZelTrack& folder) {
    const double pan = mapping.project.masterPan;
    if (!std::isfinite(pan) || std::abs(pan) <= 0.001) return;
    if (folder.format == "stereo") {
        const PanPair sides = balancePan(std::clamp(pan, -1.0, 1.0));
        folder.extras.edit().pan = constantPan(sides.left);
        folder.extras.edit().panR = constantPan(sides.right);
    } else if (folder.format == "mono") {
        folder.extras.edit().pan = constantPan(panPercent(std::clamp(pan, -1.0, 1.0)));
    } else {
        mapping.report.addWarning("Master pan", {folder.name},
                                  fmt::format("The master's pan ({:+.0f}%) dropped — the {} folder that stands for "
                                              "it pans nothing as a whole",
                                              pan * 100, folder.format));
    }
}

/// The master's envelopes that the folder has no lane for are named; that of its play rate changes the speed of all.
void reportMasterEnvelopesDropped(Mapping& mapping, const ZelTrack& folder) {
    static const std::map<std::string_view, std::string_view> kinds = {
        {"MASTERVOLENV", "Volume (Pre-FX)"},  {"MASTERPANENV", "Pan (Pre-FX)"}, {"MASTERPANENV2", "Pan"},
        {"MASTERWIDTHENV", "Width (Pre-FX)"}, {"MASTERWIDTHENV2", "Width"},     {"MASTERPLAYSPEEDENV", "Playrate"}};
    const std::vector<std::string>& chunks = mapping.project.masterEnvelopesUnread;
    if (chunks.empty()) return;
    const auto kindOf = [&](const std::string& chunk) { return std::string(valueOr(kinds, chunk)); };
    const bool changesSpeed = isOneOf(std::string_view("MASTERPLAYSPEEDENV"), chunks);
    mapping.report.addWarning(
        "Master automation", {folder.name},
        fmt::format("The master's {} automation dropped — the {} folder that stands for it has no such lane{}. Bake "
                    "it into the tracks in Reaper if it must be heard.",
                    joined(mapped(chunks, kindOf), ", "), folder.name,
                    changesSpeed ? ", and the session plays at normal speed throughout" : ""));
}

}  // namespace

std::optional<std::string> masterFormat(int64_t channels) {
    constexpr int64_t widths[] = {1, 2, 5, 6, 10};
    return isOneOf(channels, widths) ? std::optional(channelFormatName(channels)) : std::nullopt;
}

std::optional<ZelTrack> routeMainPath(Mapping& mapping) {
    std::vector<std::string> formats;
    for (const MappedTrack& made : mapping.tracks) {
        if (feedsMaster(made) && !isOneOf(outputFormat(made), formats)) formats.push_back(outputFormat(made));
    }
    if (formats.empty()) return std::nullopt;

    mapping.buses.ensure(masterBusName, chooseMasterFormat(mapping.project, formats));
    ZelBus& master = *mapping.buses.find(masterBusName);
    std::ranges::stable_sort(formats, {}, formatRank);
    std::map<std::string, std::string> paths;
    for (const std::string& format : formats) {
        const auto subPath = masterSubPath(master, format);
        paths[format] = subPath ? subPath->name : master.name;
        if (subPath && !isOneOf(*subPath, master.subPaths)) master.subPaths.push_back(*subPath);
    }
    for (MappedTrack& made : mapping.tracks) {
        if (feedsMaster(made)) made.track.commonExtras.edit().output = paths[outputFormat(made)];
    }
    // A track that names no output is heard nowhere, so the master plays on the main monitor path, as REAPER's does.
    // The control room is at most 5.1 wide; a wider master is left for the user to bind.
    constexpr int64_t widestOnControlRoom = 6;
    const bool fitsControlRoom = channelCount(master.format) <= widestOnControlRoom;
    ZelTrack folder{{.name = mainFolderName(mapping.project),
                     .format = master.format,
                     .commonExtras = ZelTrackCommonExtras{
                         .output = fitsControlRoom ? std::optional<std::string>(controlRoomName) : std::nullopt,
                         .input = master.name}}};
    folder.kind = ZelTrackKind::routingFolder;
    // The folder plays at the master's level, which every track is heard through. The session writer makes no master
    // faders, so it also takes the name of the one that the master stood for.
    const RPPProject& project = mapping.project;
    folder.extras.edit().volume = project.masterVolumeEnvelope.empty()
                                      ? std::vector{VolumePoint{.dB = faderDecibels(project.masterVolume)}}
                                      : volumePoints(project.masterVolumeEnvelope, mapping.time);
    mapMasterPan(mapping, folder);
    reportMasterEnvelopesDropped(mapping, folder);
    return folder;
}

void reportMasterFolder(const ZelBus& masterBus, const ZelTrack& folder, RPPPreflightReport& report) {
    const auto labels = mapped(masterBus.subPaths, [](const ZelSubPath& subPath) {
        return fmt::format("{} ({})", subPath.name, subPath.format);
    });
    const std::string output =
        folder.commonExtras->output == controlRoomName
            ? fmt::format(
                  "{} plays on the control room path (CR) — bind it to your physical output in PT I/O Setup "
                  "after opening.",
                  folder.name)
            : fmt::format(
                  "{}'s output is left unset — bind `{}` to your physical output in PT I/O Setup after "
                  "opening.",
                  folder.name, masterBus.name);
    report.addInfo(
        "MASTER folder", {},
        fmt::format(
            "Mapper added synthetic {} folder ({}) backed by `{}`{}{}. {}", folder.name, masterBus.format,
            masterBus.name, labels.empty() ? "" : "; sub-paths: " + joined(labels, ", "),
            folder.name == masterTrackName ? "" : ", in place of the Pro Tools master fader of that name, at its level",
            output));
}

}  // namespace quorvel::rpp::map
