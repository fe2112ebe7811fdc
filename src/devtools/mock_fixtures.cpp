/*
 * Reads a list of tracks and a map of folder members from two JSON files and turns them into
 * session specs. The plain builder sends all tracks to one bus, while the stage builders give
 * folders their own buses and route each track to the nearest routing folder above it. The later
 * stages build on each other: 9 edits the result of 8, 8 that of 7, and 7 that of
 * makeMockStageFixture at level 4, so a change to an early stage reaches all that follow. Input
 * that cannot be read or has the wrong shape ends in FixtureInputError.
 */
#include <algorithm>

#include <set>

#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"
#include "devtools/test_media.hpp"
#include "platform/files.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"

// Track layouts of a film session, rebuilt from two files that describe its tracks and folders, and routed step by
// step.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

// Both paths are fixed and do not depend on a builder's output path. The files are read again for
// each session built.
constexpr const char* structurePath = "/tmp/tarn17_structure.json";
constexpr const char* childrenPath = "/tmp/tarn17_children.json";

/// One entry of the structure file; a key of the wrong type counts as missing.
struct MockEntry {
    std::optional<std::string> name, type, format, parent;
    std::optional<int64_t> channels;

    /// Enough for a track.
    bool isTrack() const { return name && type && format; }
};

struct MockStructure {
    std::vector<MockEntry> entries;
    // Member names by folder name, in file order.
    std::map<std::string, std::vector<SharedText>> children;
};

// A failed read leaves `text` empty, so an unreadable file and an empty one end in the same error.
// It names both paths, whichever of them failed.
std::string readInput(const char* path) {
    std::string text;
    try {
        text = readTextFile(path);
    } catch (const std::exception&) {
    }
    if (text.empty()) {
        throw FixtureInputError(std::string("ERROR: cannot read ") + structurePath + " or " + childrenPath +
                                ". The first is a JSON array with an object for each track, in track order: its "
                                "\"name\", \"type\" and \"format\", and for the later stages its \"nchan\" and the "
                                "\"parent\" that holds it. The second is a JSON object that gives the names of the "
                                "members of each routing folder, by the folder's name.");
    }
    return text;
}

std::optional<std::string> stringAt(const Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

MockStructure readMockStructure() {
    const std::string structureText = readInput(structurePath);
    const std::string childrenText = readInput(childrenPath);
    // Thrown for bad syntax and for an unexpected shape alike, so callers meet one error type.
    const FixtureInputError malformed("ERROR: failed to parse JSON");
    MockStructure structure;
    try {
        const Json entries = parseJson(structureText);
        if (!entries.is_array()) throw malformed;
        for (const Json& entry : entries) {
            if (!entry.is_object()) throw malformed;
            const auto channels = entry.find("nchan");
            // Entries that lack fields are kept, and the builders pick out what they can use. A
            // channel count that is not a whole number, such as 2.5, counts as missing.
            structure.entries.push_back(
                {stringAt(entry, "name"), stringAt(entry, "type"), stringAt(entry, "format"), stringAt(entry, "parent"),
                 channels != entry.end() && channels->is_number_integer() ? std::optional(channels->get<int64_t>())
                                                                          : std::nullopt});
        }
        const Json children = parseJson(childrenText);
        if (!children.is_object()) throw malformed;
        for (const auto& [folder, names] : children.items()) {
            if (!names.is_array()) throw malformed;
            // Creates the entry before the names are read, so a folder with an empty array is
            // present with no members.
            auto& list = structure.children[folder];
            for (const Json& name : names) {
                if (!name.is_string()) throw malformed;
                list.push_back(name.get<std::string>());
            }
        }
    } catch (const JsonError&) {
        throw malformed;
    }
    return structure;
}

// The entry must pass isTrack(), as name, type and format are read unchecked. A routing folder
// that the second file does not list keeps its default children.
PTXTrackSpec mockTrack(const MockEntry& entry, const MockStructure& structure, std::optional<std::string> output) {
    PTXTrackSpec track =
        plainTrack(*entry.name, ZelTrackKind::fromRawText(*entry.type), *entry.format, std::move(output));
    if (*entry.type == "routing_folder") {
        if (const auto children = structure.children.find(*entry.name); children != structure.children.end()) {
            track.commonExtras.edit().children = children->second;
        }
    }
    return track;
}

// Counts that are not listed, 6 among them, give "5.1".
std::string folderBusFormat(int64_t channels) {
    switch (channels) {
        case 2: return "stereo";
        case 4: return "4.0";
        case 5: return "5.0";
        default: return "5.1";
    }
}

/// A lane that rests at 0: 0 dB, centred or audible.
SpecLane restingLane() { return laneOf({{0, 0}}); }

}  // namespace

PTXSessionSpec makeMockStructureFixture() {
    PTXSessionSpec spec;
    spec.buses = {plainBus("Mix 5.1", "5.1")};
    const MockStructure structure = readMockStructure();
    for (const MockEntry& entry : structure.entries) {
        if (entry.isTrack()) spec.tracks.push_back(mockTrack(entry, structure, "Mix 5.1"));
    }
    return spec;
}

// Levels add up: 0 is routing alone, 1 adds volume lanes, 2 a pool file and a clip on audio
// tracks, 3 pan lanes on stereo tracks, and 4 mute lanes. Higher values act like 4.
PTXSessionSpec makeMockStageFixture(const std::string& outputPath, int level) {
    PTXSessionSpec spec;
    const MockStructure structure = readMockStructure();

    std::map<std::string, std::optional<std::string>> parents;
    std::map<std::string, std::string> kinds;
    for (const MockEntry& entry : structure.entries) {
        // An entry without a channel count stays out of both maps, so its track gets no output. If
        // a name occurs twice, the later entry wins.
        if (!entry.isTrack() || !entry.channels) continue;
        kinds[*entry.name] = *entry.type;
        parents[*entry.name] = entry.parent;
    }
    for (const MockEntry& entry : structure.entries) {
        if (entry.name && entry.type == "routing_folder" && entry.channels) {
            spec.buses.push_back(plainBus(*entry.name, folderBusFormat(*entry.channels)));
        }
    }
    // Needs the finished maps, because a folder may come after its members in the file. The output
    // is a folder's name, which is also the name of the bus made for it above.
    for (const MockEntry& entry : structure.entries) {
        if (entry.isTrack()) {
            spec.tracks.push_back(mockTrack(entry, structure, nearestRoutingFolder(*entry.name, parents, kinds)));
        }
    }

    if (level >= 2) {
        ZelPoolFile pool = testPoolFile(joinPath(audioMediaFolder(outputPath), "Mono_20sec.wav"));
        // The clips below refer to the pool file by this text, so the two must change together.
        pool.name = "stage4_pool";
        spec.poolFiles = {pool};
    }
    for (PTXTrackSpec& track : spec.tracks) {
        if (level >= 1) track.volume = restingLane();
        if (level >= 2 && track.type == Kind::audio) {
            PTXClipSpec clip;
            clip.sourceFile = "stage4_pool";
            clip.end = fixtureSecond;
            clip.name = track.name + "_clip";
            track.clips = {clip};
        }
        if (level >= 3 && track.format == "stereo") track.pan = restingLane();
        if (level >= 4) track.mute = restingLane();
    }
    return spec;
}

PTXSessionSpec makeMockStage7Fixture(const std::string& outputPath) {
    PTXSessionSpec spec = makeMockStageFixture(outputPath, 4);
    std::set<std::string> busNames;
    for (PTXBusSpec& bus : spec.buses) {
        // The old name is noted before the suffix is added, since the outputs of the tracks still
        // use it.
        busNames.insert(bus.name);
        bus.name += " Bus";
    }
    for (PTXTrackSpec& track : spec.tracks) {
        // Reads go through `->` and changes through edit(). An output that names none of the buses
        // is left as it is.
        if (track.commonExtras->output && busNames.contains(*track.commonExtras->output))
            *track.commonExtras.edit().output += " Bus";
        if (track.type == Kind::routingFolder) {
            // A folder listens to its own bus and feeds the one above: folder "A" inside "B" gets
            // input "A Bus" and output "B Bus". A folder at the top goes to "CR", set after the
            // renaming so that it gets no suffix.
            track.commonExtras.edit().input = track.name + " Bus";
            if (!track.commonExtras->output) track.commonExtras.edit().output = "CR";
        }
    }
    return spec;
}

PTXSessionSpec makeMockStage8Fixture(const std::string& outputPath) {
    PTXSessionSpec spec = makeMockStage7Fixture(outputPath);
    for (PTXTrackSpec& track : spec.tracks) {
        if (track.name == "Halvik_5.1 Premix_24fps_1") track.name = "Halvik_5.1 Premix_24fps_2024.12.18_Audio";
        // Routing folders got their output in stage 7, so this catches the other tracks without
        // one. Afterwards no track lacks an output.
        if (track.type != Kind::routingFolder && !track.commonExtras->output) track.commonExtras.edit().output = "CR";
    }
    return spec;
}

PTXSessionSpec makeMockStage9Fixture(const std::string& outputPath) {
    PTXSessionSpec spec = makeMockStage8Fixture(outputPath);
    const auto picture = std::find_if(spec.tracks.begin(), spec.tracks.end(),
                                      [](const PTXTrackSpec& track) { return track.name == "Halvik_60sec"; });
    // Without a track of that name the spec is returned unchanged. Clearing the output has to come
    // after stage 8, which would otherwise fill it with "CR" again.
    if (picture != spec.tracks.end()) {
        picture->type = Kind::video;
        picture->commonExtras.edit().output.reset();
    }
    return spec;
}

}  // namespace quorvel::devtools
