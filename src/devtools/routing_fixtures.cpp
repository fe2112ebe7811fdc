/*
 * Builds session specs in memory and returns them by value. Routing goes by name: a track's output
 * or input text has to equal the name of a bus, of a sub-path or "CR", and a folder lists its
 * children by track name, so a rename must be made at both ends. Those names are plain text and
 * are not looked up here. The larger sessions start from a smaller fixture and edit the copy it
 * returns, so a change to a base reaches the sessions built on it.
 */
#include <algorithm>

#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"

// Sessions that differ in their settings, control room, buses and routing; no track here has clips or lanes.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

// The order here sets the order of buses and tracks, and the index into the colour table of
// makeAllFormatsStatesFixture; a seventh format needs a seventh colour there.
const std::vector<std::string> sixFormats = {"mono", "stereo", "3.0", "4.0", "5.0", "5.1"};

/// A 7.1.2 control room, with the session interleaved.
PTXSessionSpec controlRoom712Session() {
    PTXSessionSpec spec;
    spec.interleaved = true;
    spec.crFormat = "7.1.2";
    return spec;
}

/// The first standard sub-path of a 7.1.2 control room, "CR.7.1" on channels 0 to 7.
std::optional<PTXSubPathSpec> defaultCR712SubPath() {
    auto subPaths = defaultSubPaths("7.1.2");
    // front() on an empty vector is undefined, so an empty list becomes an empty optional that the
    // caller has to test.
    if (subPaths.empty()) return std::nullopt;
    return subPaths.front();
}

/// The same name and format on channels 1 to 8.
PTXSubPathSpec handMadeCR71SubPath() { return {"CR.7.1", "7.1", {1, 2, 3, 4, 5, 6, 7, 8}, {}, false}; }

/// A 7.1.2 control room with its default sub-path, and the tracks that `makeTracks` gives for that sub-path's name.
template <typename MakeTracks>
PTXSessionSpec withDefaultCR712SubPath(MakeTracks makeTracks) {
    // makeTracks runs only when the sub-path exists; without one the session keeps its 7.1.2
    // control room but gets neither sub-path nor tracks. It must return a vector, even for one
    // track or none.
    PTXSessionSpec spec;
    if (const auto subPath = defaultCR712SubPath()) {
        spec.crSubPaths = {*subPath};
        spec.tracks = makeTracks(subPath->name);
    }
    spec.interleaved = true;
    spec.crFormat = "7.1.2";
    return spec;
}

PTXSessionSpec withHandMadeCR71SubPath(std::vector<PTXTrackSpec> tracks) {
    PTXSessionSpec spec = controlRoom712Session();
    spec.crSubPaths = {handMadeCR71SubPath()};
    spec.tracks = std::move(tracks);
    return spec;
}

// Replaces the whole list of children, so a caller repeats the ones it wants to keep. No match
// leaves the session as it was. The child names are not looked up, so they can be set before their
// tracks are added.
void setChildren(PTXSessionSpec& spec, const std::string& folder, const std::vector<SharedText>& children) {
    for (PTXTrackSpec& track : spec.tracks) {
        if (track.name == folder) track.commonExtras.edit().children = children;
    }
}

PTXTrackSpec folderTrack(std::string name, std::string format, std::optional<std::string> output,
                         std::optional<std::string> input, std::vector<SharedText> children = {}) {
    PTXTrackSpec track = plainTrack(std::move(name), Kind::routingFolder, std::move(format), std::move(output));
    track.commonExtras.edit().input = std::move(input);
    track.commonExtras.edit().children = std::move(children);
    return track;
}

// The sub-path takes the first eight of the ten channels. A 7.1 folder feeds it as "MASTER
// Bus.7.1", while a 7.1.2 folder feeds the whole "MASTER Bus".
PTXBusSpec masterBus() {
    return plainBus("MASTER Bus", "7.1.2", {{"MASTER Bus.7.1", "7.1", {0, 1, 2, 3, 4, 5, 6, 7}}});
}

/// The folder that all option-b and master-bus sessions feed.
PTXTrackSpec masterFolder() { return folderTrack("MASTER", "7.1.2", {}, "MASTER Bus"); }

/// One bus of each of the six formats to send to, then one to take input from.
std::vector<PTXBusSpec> outputAndInputBuses() {
    std::vector<PTXBusSpec> buses;
    buses.reserve(2 * sixFormats.size());
    for (const auto& format : sixFormats) buses.push_back(plainBus("Bus " + format, format));
    for (const auto& format : sixFormats) buses.push_back(plainBus("InBus " + format, format));
    return buses;
}

/// A track of the all-formats sessions, between the buses of its format.
PTXTrackSpec formatBusTrack(std::string name, Kind kind, const std::string& format) {
    // Both prefixes must stay the same as in outputAndInputBuses. A 3.0 track takes input from
    // "InBus 3.0" and goes out to "Bus 3.0".
    PTXTrackSpec track = plainTrack(std::move(name), std::move(kind), format, "Bus " + format);
    track.commonExtras.edit().input = "InBus " + format;
    return track;
}

}  // namespace

PTXSessionSpec makeEmptySettingsFixture() {
    PTXSessionSpec spec;
    spec.sampleRate = 44100;
    spec.bitDepth = 24;
    spec.frameRate = "25";
    spec.panDepth = -6.0;
    spec.interleaved = true;
    spec.sessionStart = 180000;
    spec.sessionLength = "08:00:00:00";
    return spec;
}

PTXSessionSpec makeOneTrackFixture(std::string name, std::string format) {
    PTXSessionSpec spec;
    spec.tracks = {plainTrack(std::move(name), Kind::audio, std::move(format))};
    return spec;
}

PTXSessionSpec makeFormatsAudioFixture() {
    PTXSessionSpec spec;
    for (const auto& format : sixFormats) spec.tracks.push_back(plainTrack("Audio " + format, Kind::audio, format));
    return spec;
}

PTXSessionSpec makeOneBusFixture() {
    PTXSessionSpec spec;
    spec.buses = {plainBus("Bus1", "stereo")};
    spec.tracks = {plainTrack("Audio1", Kind::audio, "stereo", "Bus1")};
    return spec;
}

PTXSessionSpec makeEmptyControlRoomFixture(std::string format) {
    PTXSessionSpec spec;
    spec.crFormat = std::move(format);
    return spec;
}

PTXSessionSpec makeControlRoomSubPathsFixture(std::string format) {
    PTXSessionSpec spec;
    // The sub-paths are worked out before format is moved from on the next line; in the other
    // order they would be built from a string of unspecified content.
    spec.crSubPaths = defaultSubPaths(format);
    spec.crFormat = std::move(format);
    return spec;
}

PTXSessionSpec makeEmptyCR712ThreeTracksFixture() {
    PTXSessionSpec spec = controlRoom712Session();
    spec.tracks = {plainTrack("RF 7.1.2", Kind::routingFolder, "7.1.2", "CR"),
                   plainTrack("Audio 7.1.2", Kind::audio, "7.1.2", "CR"),
                   plainTrack("Aux 7.1.2", Kind::aux, "7.1.2", "CR")};
    return spec;
}

PTXSessionSpec makeMapperMixedCR712Fixture() {
    return withDefaultCR712SubPath([](const std::string& subPath) {
        return std::vector{plainTrack("Audio 7.1", Kind::audio, "7.1", subPath),
                           plainTrack("Audio 7.1.2", Kind::audio, "7.1.2", "CR")};
    });
}

PTXSessionSpec makeSingleTrackToCRWithSubPathFixture() {
    return withDefaultCR712SubPath(
        [](const std::string&) { return std::vector{plainTrack("Audio 7.1.2", Kind::audio, "7.1.2", "CR")}; });
}

PTXSessionSpec makeEmptyCR712Bus712Fixture() {
    PTXSessionSpec spec = controlRoom712Session();
    spec.buses = {plainBus("Bus 1", "7.1.2")};
    return spec;
}

PTXSessionSpec makeCR712TrackTypesFixture() {
    PTXSessionSpec spec = controlRoom712Session();
    spec.tracks = {plainTrack("Audio 712", Kind::audio, "7.1.2", "CR"), plainTrack("Aux 712", Kind::aux, "7.1.2", "CR"),
                   plainTrack("RF 712", Kind::routingFolder, "7.1.2", "CR")};
    return spec;
}

PTXSessionSpec makeCR712BusFolderFixture() {
    PTXSessionSpec spec = controlRoom712Session();
    spec.buses = {plainBus("Bus 1", "7.1.2")};
    spec.tracks = {plainTrack("RF 7.1.2", Kind::routingFolder, "7.1.2", "Bus 1")};
    return spec;
}

PTXSessionSpec makeStageASubPathOnlyFixture() {
    return withDefaultCR712SubPath([](const std::string&) { return std::vector<PTXTrackSpec>{}; });
}

PTXSessionSpec makeStageASubPathCR71Fixture() { return withHandMadeCR71SubPath({}); }

// Has the sub-path and a 7.1 track, but no route between them; makeStageCTrackToSubPathFixture
// differs from it by that output alone.
PTXSessionSpec makeStageBTrackNoOutputFixture() {
    return withDefaultCR712SubPath(
        [](const std::string&) { return std::vector{plainTrack("Audio 7.1", Kind::audio, "7.1")}; });
}

PTXSessionSpec makeStageCTrackToSubPathFixture() {
    return withDefaultCR712SubPath(
        [](const std::string& subPath) { return std::vector{plainTrack("Audio 7.1", Kind::audio, "7.1", subPath)}; });
}

PTXSessionSpec makeStageCFolderToSubPathFixture() {
    return withHandMadeCR71SubPath({plainTrack("RF 7.1", Kind::routingFolder, "7.1", "CR.7.1")});
}

PTXSessionSpec makeStageCAudioToSubPathFixture() {
    return withHandMadeCR71SubPath({plainTrack("Audio 7.1", Kind::audio, "7.1", "CR.7.1")});
}

// The signal runs from Audio 7.1 through 7.1 RF Bus into the folder 7.1 RF, then through the
// sub-path MASTER Bus.7.1 into the folder MASTER, which has no output. The children lists follow
// the same path from the top down.
PTXSessionSpec makeOptionBMinimalFixture() {
    PTXSessionSpec spec;
    spec.buses = {plainBus("7.1 RF Bus", "7.1"), masterBus()};
    PTXTrackSpec master = masterFolder();
    master.commonExtras.edit().children = {"7.1 RF"};
    spec.tracks = {master, folderTrack("7.1 RF", "7.1", "MASTER Bus.7.1", "7.1 RF Bus", {"Audio 7.1"}),
                   plainTrack("Audio 7.1", Kind::audio, "7.1", "7.1 RF Bus")};
    spec.interleaved = true;
    return spec;
}

PTXSessionSpec makeOptionBWithChildrenFixture() {
    PTXSessionSpec spec = makeOptionBMinimalFixture();
    auto folder = std::find_if(spec.tracks.begin(), spec.tracks.end(),
                               [](const PTXTrackSpec& track) { return track.name == "7.1 RF"; });
    if (folder == spec.tracks.end()) return spec;
    // This edit must come before the insert, which may reallocate the vector and leave the
    // iterator dangling.
    folder->commonExtras.edit().children = {"Mono", "Stereo", "Audio 7.1"};
    // Inserting right after the folder gives the track order MASTER, 7.1 RF, Mono, Stereo, Audio
    // 7.1, which agrees with the order of the folder's children.
    spec.tracks.insert(std::next(folder), {plainTrack("Mono", Kind::audio, "mono", "7.1 RF Bus"),
                                           plainTrack("Stereo", Kind::audio, "stereo", "7.1 RF Bus")});
    return spec;
}

PTXSessionSpec makeOptionBTwoFoldersFixture() {
    PTXSessionSpec spec = makeOptionBWithChildrenFixture();
    // Goes second, giving 7.1 RF Bus, 7.1.2 RF Bus, MASTER Bus; begin() + 1 relies on the base
    // fixture having a bus already.
    spec.buses.insert(spec.buses.begin() + 1, plainBus("7.1.2 RF Bus", "7.1.2"));
    setChildren(spec, "MASTER", {"7.1 RF", "7.1.2 RF"});
    const std::string bus = "7.1.2 RF Bus";
    // This folder is as wide as the master, so it feeds the whole bus and not the 7.1 sub-path.
    // Mono B and Stereo B keep their names apart from the first folder's children.
    spec.tracks.push_back(folderTrack("7.1.2 RF", "7.1.2", "MASTER Bus", bus, {"Mono B", "Stereo B", "Audio 7.1.2"}));
    spec.tracks.push_back(plainTrack("Mono B", Kind::audio, "mono", bus));
    spec.tracks.push_back(plainTrack("Stereo B", Kind::audio, "stereo", bus));
    spec.tracks.push_back(plainTrack("Audio 7.1.2", Kind::audio, "7.1.2", bus));
    return spec;
}

PTXSessionSpec makeMasterBusStageAFixture() {
    PTXSessionSpec spec;
    spec.buses = {masterBus()};
    spec.tracks = {masterFolder()};
    spec.interleaved = true;
    return spec;
}

PTXSessionSpec makeMasterBusStageBFixture() {
    PTXSessionSpec spec = makeMasterBusStageAFixture();
    // The child is named before its track is added on the next line, which works because
    // setChildren looks for MASTER alone.
    setChildren(spec, "MASTER", {"7.1 RF"});
    spec.tracks.push_back(folderTrack("7.1 RF", "7.1", "MASTER Bus.7.1", {}));
    return spec;
}

// The base has to hold a MASTER folder and its bus already, and masterChildren must repeat the old
// children along with the new one. With makeMasterBusStageBFixture and the children 7.1 RF and
// 7.1.2 RF, the tracks become MASTER, 7.1 RF, 7.1.2 RF.
PTXSessionSpec addMaster712Folder(PTXSessionSpec (*base)(), const std::vector<SharedText>& masterChildren) {
    PTXSessionSpec spec = base();
    setChildren(spec, "MASTER", masterChildren);
    spec.tracks.push_back(folderTrack("7.1.2 RF", "7.1.2", "MASTER Bus", {}));
    return spec;
}

PTXSessionSpec makeTwoWideAudioFixture() {
    PTXSessionSpec spec;
    spec.tracks = {plainTrack("SURR 7.1", Kind::audio, "7.1"), plainTrack("SURR 7.1.2", Kind::audio, "7.1.2")};
    spec.interleaved = true;
    return spec;
}

PTXSessionSpec makeBusSubPathsFixture() {
    PTXSessionSpec spec;
    // Each list is as long as its format has channels, and sub-paths share channels. Stereo takes
    // 0 and 2, while mono takes 1; 5.1 and 7.1 add channel 9 to the lists of 5.0 and 7.0.
    spec.buses = {plainBus("RF 9.1.6 Bus", "9.1.6",
                           {{"Bus 1", "mono", {1}},
                            {"Bus 2", "stereo", {0, 2}},
                            {"Bus 3", "3.0", {0, 1, 2}},
                            {"Bus 4", "4.0", {0, 2, 7, 8}},
                            {"Bus 5", "5.0", {0, 1, 2, 7, 8}},
                            {"Bus 6", "5.1", {0, 1, 2, 7, 8, 9}},
                            {"Bus 7", "7.0", {0, 1, 2, 3, 4, 7, 8}},
                            {"Bus 8", "7.1", {0, 1, 2, 3, 4, 7, 8, 9}}})};
    return spec;
}

PTXSessionSpec makeBusAutoSubPathsFixture() {
    PTXSessionSpec spec;
    // The same bus as in makeBusSubPathsFixture, but with no list of sub-paths; emitBusSubPaths is
    // set instead.
    spec.buses = {plainBus("RF 9.1.6 Bus", "9.1.6")};
    spec.emitBusSubPaths = true;
    return spec;
}

PTXSessionSpec makeNestedFolderAuxFixture() {
    PTXSessionSpec spec;
    const std::string bus = "Mix 5.1";
    spec.buses = {plainBus(bus, "5.1")};
    // Folders nest three deep, Outer over Mix over Inner Bus. Nesting does not change the route:
    // all six tracks output straight to the bus Mix 5.1.
    spec.tracks = {folderTrack("Outer", "5.1", bus, {}, {"Mix"}),
                   folderTrack("Mix", "5.1", bus, {}, {"Inner Audio", "Inner Aux", "Inner Bus"}),
                   plainTrack("Inner Audio", Kind::audio, "mono", bus),
                   plainTrack("Inner Aux", Kind::aux, "mono", bus),
                   folderTrack("Inner Bus", "5.1", bus, {}, {"Inner Bus Child"}),
                   plainTrack("Inner Bus Child", Kind::audio, "mono", bus)};
    return spec;
}

PTXSessionSpec makeAllFormatsFixture() {
    PTXSessionSpec spec;
    spec.buses = outputAndInputBuses();
    for (const auto& format : sixFormats) {
        PTXTrackSpec folder = formatBusTrack("RF " + format, Kind::routingFolder, format);
        // These names must match the two tracks pushed just below. Six formats with three tracks
        // each make eighteen tracks.
        folder.commonExtras.edit().children = {"Audio " + format, "Aux " + format};
        spec.tracks.push_back(std::move(folder));
        spec.tracks.push_back(formatBusTrack("Audio " + format, Kind::audio, format));
        spec.tracks.push_back(formatBusTrack("Aux " + format, Kind::aux, format));
    }
    return spec;
}

PTXSessionSpec makeAllFormatsStatesFixture() {
    const PalettePair colors[] = {{34, 0}, {38, 0}, {26, 0}, {36, 0}, {27, 0}, {44, 0}};
    PTXSessionSpec spec;
    spec.buses = outputAndInputBuses();
    for (size_t i = 0; i < sixFormats.size(); ++i) {
        const std::string& format = sixFormats[i];
        const auto track = [&](const std::string& prefix) {
            return formatBusTrack(prefix + format, Kind::audio, format);
        };
        // Six states of the same plain track, the last one combining two of the others; over six
        // formats that makes thirty-six tracks.
        PTXTrackSpec hidden = track("Hidden "), inactive = track("Inactive "), solo = track("Solo "),
                     muteAuto = track("MuteAuto "), color = track("Color "), both = track("HiddenInactive ");
        hidden.hidden = true;
        inactive.active = false;
        solo.solo = true;
        muteAuto.mute = laneOf({{0, 0}, {96000, 1}, {192000, 0}, {288000, 1}});
        color.color = colors[i];
        both.active = false;
        both.hidden = true;
        spec.tracks.insert(spec.tracks.end(), {hidden, inactive, solo, muteAuto, color, both});
    }
    spec.interleaved = true;
    return spec;
}

}  // namespace quorvel::devtools
