// Real REAPER projects taken to Pro Tools and back with the program, as a user would.

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

#include "convert/session_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "rpp/read/media_path.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using rpp::read::RPPItem;
using rpp::read::RPPProject;
using rpp::read::RPPTrack;

/// What a MIDI item plays, which no file holds.
constexpr std::string_view midiSource = "(MIDI)";

/// One recording that an item can play, in samples: each take of an item counts once, and a MIDI item once.
struct Placed {
    std::string track;
    std::string file;
    int64_t position, length, offset;
    bool plays;  ///< The item's active take on a lane that plays.

    std::string text() const {
        return fmt::format("{} '{}' at {} for {} from {}{}", track, file, position, length, offset,
                           plays ? "" : " (not playing)");
    }
};

bool lanePlays(const RPPTrack& track, const RPPItem& item) {
    if (track.freeMode != rpp::read::freeModes::fixedLanes || track.laneNames.size() < 2) return true;
    return item.lane >= 0 && item.lane < 32 && (track.laneSolo >> item.lane & 1) != 0;
}

std::vector<Placed> placedTakes(const RPPProject& project) {
    const auto samples = [&](double seconds) {
        return std::llround(seconds * static_cast<double>(project.sampleRate));
    };
    std::vector<Placed> placed;
    for (size_t number = 1; number <= project.tracks.size(); ++number) {
        const RPPTrack& track = project.tracks[number - 1];
        // REAPER shows a track without a name by its number, and Pro Tools gives it that name.
        const std::string name = track.name.empty() ? fmt::format("Track {}", number) : track.name.str();
        for (const RPPItem& item : track.items) {
            if (item.isMIDI) {
                placed.push_back({name, std::string(midiSource), samples(item.position), samples(item.length), 0,
                                  lanePlays(track, item)});
                continue;
            }
            for (size_t index = 0; index < item.takes.size(); ++index) {
                const rpp::read::RPPTake& take = item.takes[index];
                if (take.file.empty()) continue;
                placed.push_back({name, lastPathComponent(take.file), samples(item.position), samples(item.length),
                                  samples(take.startOffset),
                                  static_cast<int64_t>(index) == item.activeTakeIndex && lanePlays(track, item)});
            }
        }
    }
    return placed;
}

bool withinASample(int64_t a, int64_t b) { return std::abs(a - b) <= 1; }

bool sameTake(const Placed& a, const Placed& b) {
    return a.track == b.track && a.file == b.file && a.plays == b.plays && withinASample(a.position, b.position) &&
           withinASample(a.length, b.length) && withinASample(a.offset, b.offset);
}

/// The takes of `before` that `after` holds too, and a line for each of the others.
std::pair<int64_t, std::vector<std::string>> compareTakes(const std::vector<Placed>& before,
                                                          std::vector<Placed> after) {
    int64_t kept = 0;
    std::vector<std::string> differences;
    std::vector<const Placed*> lost;
    for (const Placed& take : before) {
        const auto found = std::ranges::find_if(after, [&](const Placed& other) { return sameTake(take, other); });
        if (found == after.end()) {
            lost.push_back(&take);
        } else {
            ++kept;
            after.erase(found);
        }
    }
    for (const Placed* take : lost) {
        // The nearest of what is left that plays the same file names what changed.
        const auto nearest = std::ranges::min_element(after, {}, [&](const Placed& other) {
            return std::tuple(other.file != take->file, other.track != take->track,
                              std::abs(other.position - take->position));
        });
        const bool near = nearest != after.end() && nearest->file == take->file;
        differences.push_back(fmt::format("{} came back as {}", take->text(), near ? nearest->text() : "nothing"));
        if (near) after.erase(nearest);
    }
    for (const Placed& extra : after) differences.push_back(fmt::format("{} is new", extra.text()));
    return {kept, differences};
}

std::vector<int64_t> markerSamples(const RPPProject& project) {
    std::vector<int64_t> positions;
    for (const rpp::read::RPPMarker& marker : project.markers) {
        if (!marker.isRegion) {
            positions.push_back(std::llround(marker.position * static_cast<double>(project.sampleRate)));
        }
    }
    std::ranges::sort(positions);
    return positions;
}

std::vector<int64_t> markerSamples(const Json& facts) {
    std::vector<int64_t> positions;
    for (const Json& marker : facts["timeline"]["markers"]) positions.push_back(marker["position"].get<int64_t>());
    std::ranges::sort(positions);
    return positions;
}

/// A silent 16-bit file of that many seconds, written without its samples.
void writeSilence(const std::string& path, int channels, double seconds, int64_t sampleRate) {
    test::writeSilentWav(path, channels, std::llround(seconds * static_cast<double>(sampleRate)) + 1, sampleRate);
}

/// Beside a copy of the project, a silent stereo stand-in for each WAV file that it plays, long enough for every
/// take of it. Returns the copy.
std::string withStandIns(const std::string& path, const std::string& folder) {
    createDirectories(folder);
    const std::string copy = joinPath(folder, lastPathComponent(path));
    writeFileAtomically(copy, readFile(path));
    const RPPProject project = readProject(copy);
    std::map<std::string, double> lengths;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            for (const rpp::read::RPPTake& take : item.takes) {
                if (!take.file.ends_with(".wav") && !take.file.ends_with(".WAV")) continue;
                // A file of another machine is looked for beside the project.
                const std::string file =
                    take.file.find(':') == std::string::npos ? take.file : lastPathComponent(take.file);
                double& length = lengths[rpp::read::resolveMediaPath(file, folder)];
                length = std::max(length, take.startOffset + item.length);
            }
        }
    }
    for (const auto& [file, seconds] : lengths) writeSilence(file, 2, seconds, project.sampleRate);
    return copy;
}

/// The project, the session made of it and the project made of that.
struct RoundTrip {
    std::string project, session, back;
};

RoundTrip convertThereAndBack(const std::string& project, const std::string& folder) {
    RoundTrip trip{project, joinPath(folder, "session/Mix.ptx"), joinPath(folder, "back/Mix.rpp")};
    createDirectories(folderOf(trip.back));
    const auto there = test::runQuorvel({"--convert", trip.project, trip.session});
    EXPECT_TRUE(there.succeeded()) << project << ": " << there.output << there.errors;
    if (there.succeeded()) {
        EXPECT_TRUE(test::runQuorvel({"--convert", trip.session, trip.back}).succeeded()) << project;
    }
    return trip;
}

TEST(ReaperRoundTrip, RealProjectsKeepEveryTakeAndMIDIItemThroughAProToolsSession) {
    SKIP_WITHOUT_CORPUS();
    int64_t kept = 0;
    int64_t total = 0;
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const TemporaryDirectory folder;
        const auto [project, session, back] = convertThereAndBack(withStandIns(path, folder / "source"), folder.path());
        if (!fileExists(back)) continue;

        const RPPProject original = readProject(path);
        const auto before = placedTakes(original);
        const auto [count, differences] = compareTakes(before, placedTakes(readProject(back)));
        kept += count;
        total += std::ssize(before);
        std::cout << fmt::format("{}: {} of {} takes and MIDI items kept\n", lastPathComponent(path), count,
                                 before.size());
        for (const std::string& difference : differences) std::cout << "  " << difference << "\n";
        EXPECT_THAT(differences, testing::IsEmpty()) << path;

        if (test::haveOutsideReaders()) {
            const Json facts = test::outsideFacts(session);
            if (facts.is_null()) continue;
            EXPECT_EQ(markerSamples(facts), markerSamples(original)) << path;
            // Every clip starts where an item does, or on the cut inside the crossfade between two that overlap.
            std::set<int64_t> starts;
            for (const Placed& take : before) starts.insert(take.position);
            for (const Json& track : facts["timeline"]["tracks"]) {
                const auto onACut = [&](const Json& clip) {
                    return std::ranges::any_of(track["fades"], [&](const Json& fade) {
                        const auto start = fade["start"].get<int64_t>();
                        const auto at = clip["start"].get<int64_t>();
                        return fade["kind"] == "crossfade" && fade["channel"] == clip["channel"] && at > start &&
                               at < start + fade["length"].get<int64_t>();
                    });
                };
                for (const Json& clip : track["clips"]) {
                    EXPECT_TRUE(starts.contains(clip["start"].get<int64_t>()) || onACut(clip))
                        << path << ": " << track["name"] << " " << clip["name"] << " at " << clip["start"];
                }
            }
        }
    }
    std::cout << fmt::format("{} of {} takes and MIDI items kept\n", kept, total);
}

/// The kind and file name of every file source in a project's text, read line by line apart from the project reader:
/// a FILE line belongs to the last `<SOURCE` opened before it. What a track's freeze keeps plays nothing.
std::set<std::pair<std::string, std::string>> fileSources(const std::string& path) {
    std::set<std::pair<std::string, std::string>> sources;
    const Bytes text = readFile(path);
    std::string kind;
    int depth = 0;
    std::optional<int> frozenDepth;
    for (std::string_view line : splitLines(asText(text))) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with('<')) ++depth;
        if (line.starts_with('>') && depth-- == frozenDepth) frozenDepth.reset();
        if (line.starts_with("<FREEZE") && !frozenDepth) frozenDepth = depth;
        if (line.starts_with("<SOURCE ")) kind = std::string(line.substr(8, line.find_first_of(" \r", 8) - 8));
        if (frozenDepth || !line.starts_with("FILE ")) continue;
        std::string_view file = line.substr(5);
        file =
            file.starts_with('"') ? file.substr(1, file.find('"', 1) - 1) : file.substr(0, file.find_first_of(" \r"));
        std::string name(file.substr(file.find_last_of("/\\") + 1));
        sources.emplace(kind, name);
    }
    return sources;
}

// With none of its media on disk, a project comes back with every take playing the file that it played: the whole
// name, extension included, read through the same kind of source.
TEST(ReaperRoundTrip, RealProjectsWithAllTheirMediaAbsentComeBackPlayingTheSameFiles) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const TemporaryDirectory folder;
        const std::string copy = joinPath(folder / "source", lastPathComponent(path));
        createDirectories(folderOf(copy));
        writeFileAtomically(copy, readFile(path));
        const auto [project, session, back] = convertThereAndBack(copy, folder.path());
        ASSERT_TRUE(fileExists(back)) << path;
        const auto [count, differences] = compareTakes(placedTakes(readProject(path)), placedTakes(readProject(back)));
        EXPECT_THAT(differences, testing::IsEmpty()) << path;
        const auto sources = fileSources(path);
        EXPECT_EQ(fileSources(back), sources) << path;

        // The session names each file as the project does, by a reader written apart.
        if (!test::haveOutsideReaders()) continue;
        const Json facts = test::outsideFacts(session);
        std::set<std::string> names;
        for (const auto& [kind, name] : sources) names.insert(name);
        for (const Json& track : facts["timeline"]["tracks"]) {
            for (const Json& clip : track["clips"]) {
                EXPECT_TRUE(names.contains(clip["sourceFile"].get<std::string>()))
                    << path << ": " << clip["sourceFile"];
            }
        }
    }
}

/// An item of the takes (file, start offset), the one at `active` playing; each file lies beside the project.
std::string itemText(double position, double length, const std::vector<std::pair<std::string, double>>& takes,
                     size_t active = 0, const std::string& lines = {}) {
    std::string text = fmt::format("    <ITEM\n      POSITION {}\n      LENGTH {}\n{}", position, length, lines);
    for (size_t index = 0; index < takes.size(); ++index) {
        if (index > 0) text += index == active ? "      TAKE SEL\n" : "      TAKE\n";
        text += fmt::format("      NAME {0}\n      SOFFS {1}\n      <SOURCE WAVE\n        FILE \"{0}.wav\"\n      >\n",
                            takes[index].first, takes[index].second);
    }
    return text + "    >\n";
}

std::string trackText(const std::string& name, const std::string& lines, const std::vector<std::string>& items) {
    std::string text = fmt::format("  <TRACK\n    NAME {}\n    NCHAN 2\n{}", name, lines);
    for (const std::string& item : items) text += item;
    return text + "  >\n";
}

std::string writeProject(const std::string& folder, const std::string& tracks) {
    const std::string path = joinPath(folder, "Project.rpp");
    writeFileAtomically(
        path, asBytes("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE 48000 0 0\n  TEMPO 120 4 "
                      "4\n" +
                      tracks + ">\n"));
    return path;
}

/// Where the clips of a track's playing playlist in the session lie, by those of its first channel.
std::vector<std::pair<int64_t, int64_t>> mainPlaylist(const Json& facts, const std::string& track) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const Json& found : facts["timeline"]["tracks"]) {
        if (found["name"] != track) continue;
        for (const Json& clip : found["clips"]) {
            if (clip["channel"] == 0) spans.emplace_back(clip["start"].get<int64_t>(), clip["end"].get<int64_t>());
        }
    }
    std::ranges::sort(spans);
    return spans;
}

std::vector<std::string> playlistNames(const Json& facts, const std::string& track) {
    for (const Json& found : facts["timeline"]["tracks"]) {
        if (found["name"] == track) return found["playlists"].get<std::vector<std::string>>();
    }
    return {};
}

// Takes and fixed lanes become playlists and come back on lanes, each where it was and playing only if it did. A
// freely positioned layer has no place on the playlist that plays, so it comes back on a lane of its own.
TEST(ReaperRoundTrip, TakesAndLanesComeBackAsTheyWere) {
    const TemporaryDirectory folder;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
        writeSilence(folder / fmt::format("source/{}.wav", name), 1, 20, 48000);
    }
    writeSilence(folder / "source/wide.wav", 2, 20, 48000);
    const std::string project = writeProject(
        folder / "source",
        trackText("Takes", "",
                  {itemText(1, 4, {{"a", 0}, {"b", 1.5}, {"c", 2}}, 1), itemText(6, 2, {{"a", 5}, {"d", 0}}),
                   itemText(8, 3, {{"b", 3}, {"c", 0}, {"a", 1}}, 2)}) +
            trackText("Free", "    FREEMODE 1\n",
                      {itemText(1, 4, {{"e", 0}}, 0, "      YPOS 0 0.5\n"),
                       itemText(2, 4, {{"f", 0}}, 0, "      YPOS 0.5 0.5\n"), itemText(8, 4, {{"g", 0}, {"a", 1}})}) +
            trackText("Lanes", "    FREEMODE 2\n    LANESOLO 2 0 0 0 0 0 0 0\n    LANENAME A B C\n    ITEMLANES 3\n",
                      {itemText(1, 4, {{"e", 0}}, 0, "      YPOS 0 0.333 2\n"),
                       itemText(1, 3, {{"f", 2}}, 0, "      YPOS 0.333 0.333 2\n"),
                       itemText(2, 3, {{"g", 1}}, 0, "      YPOS 0.666 0.333 2\n")}) +
            trackText("Wide", "", {itemText(1, 4, {{"a", 0}, {"wide", 1}})}));
    const auto [original, session, back] = convertThereAndBack(project, folder.path());
    ASSERT_TRUE(fileExists(back));

    std::vector<Placed> before = placedTakes(readProject(original));
    std::vector<Placed> after = placedTakes(readProject(back));
    // A track with files of two widths becomes a track for each.
    for (Placed& take : after) {
        if (take.track.starts_with("Wide_")) take.track = "Wide";
    }
    const auto [kept, differences] = compareTakes(before, after);
    EXPECT_THAT(differences,
                testing::ElementsAre("Free 'f.wav' at 96000 for 192000 from 0 came back as Free 'f.wav' at 96000 "
                                     "for 192000 from 0 (not playing)"));
    EXPECT_EQ(kept, std::ssize(before) - 1);

    SKIP_WITHOUT_OUTSIDE_READERS();
    const Json facts = test::outsideFacts(session);
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(mainPlaylist(facts, "Free"), (Spans{{48000, 240000}, {384000, 576000}}));
    EXPECT_EQ(mainPlaylist(facts, "Wide_mono"), (Spans{{48000, 240000}}));
    EXPECT_EQ(mainPlaylist(facts, "Wide_stereo"), Spans{});
    EXPECT_EQ(playlistNames(facts, "Wide_stereo").size(), 2);
}

/// An item of one file, with lines of its own.
std::string plainItem(const std::string& file, double position, double length, const std::string& lines = {}) {
    return fmt::format(
        "    <ITEM\n      POSITION {}\n      LENGTH {}\n{}      <SOURCE WAVE\n        FILE \"{}.wav\"\n"
        "      >\n    >\n",
        position, length, lines, file);
}

const Json* factsTrack(const Json& facts, const std::string& name) {
    for (const Json& track : facts["timeline"]["tracks"]) {
        if (track["name"] == name) return &track;
    }
    return nullptr;
}

// What plays beside other material: a loop into a loop, an item on another, audio on a track that plays MIDI, a frame
// rate past 30 and an S-curve, through a session and back.
TEST(ReaperRoundTrip, WhatPlaysBesideOtherMaterialComesThroughASessionAndBack) {
    const TemporaryDirectory folder;
    for (const char* name : {"loopA", "loopB"}) writeSilence(folder / fmt::format("source/{}.wav", name), 1, 2, 48000);
    for (const char* name : {"long", "short", "hit"})
        writeSilence(folder / fmt::format("source/{}.wav", name), 1, 20, 48000);
    const std::string midi =
        "    <ITEM\n      POSITION 4\n      LENGTH 2\n      <SOURCE MIDI\n        HASDATA 1 960 QN\n"
        "        E 0 90 3c 60\n        E 480 80 3c 00\n      >\n    >\n";
    const std::string project = writeProject(
        folder / "source",
        "  TIMEMODE 5 9 0 60 1 -1 0 0\n" +
            trackText("Loops", "",
                      {plainItem("loopA", 0, 16.5, "      LOOP 1\n      FADEOUT 1 0.7 0 1 0 0 0\n"),
                       plainItem("loopB", 15.8, 5, "      LOOP 1\n      SOFFS 1.9\n      FADEIN 1 0.7 0 1 0 0 0\n")}) +
            trackText("Dialog", "", {plainItem("long", 0, 20), plainItem("short", 10, 10)}) +
            trackText("Keys",
                      "    <FXCHAIN\n      <VST \"VST: Shelf (Maker)\" shelf.so 0 \"\" 1234<56> \"\"\n        AAAA\n"
                      "      >\n    >\n",
                      {midi, plainItem("hit", 0, 3, "      FADEIN 5 0.5 0 1 0 0 0\n")}));
    const auto [original, session, back] = convertThereAndBack(project, folder.path());
    ASSERT_TRUE(fileExists(back));
    // The plug-ins that the audio beside keeps, and the crossfade shortened twice, are each named once.
    const auto again = test::runQuorvel({"--convert", project, folder / "again/Mix.ptx"});
    const auto linesWith = [&](std::string_view text) {
        return std::ranges::count_if(splitLines(again.output),
                                     [&](std::string_view line) { return line.find(text) != std::string_view::npos; });
    };
    EXPECT_EQ(linesWith("[Plug-ins]"), 1) << again.output;
    EXPECT_EQ(linesWith("Shelf (Maker)"), 1) << again.output;
    EXPECT_EQ(linesWith("crossfade into"), 1) << again.output;
    EXPECT_EQ(linesWith("shortened from 0.700s to 0.100s"), 1) << again.output;

    const RPPProject returned = readProject(back);
    EXPECT_EQ(std::tie(returned.frameRateCode, returned.frameRateFrames, returned.frameRateKind),
              std::tuple(int64_t{9}, std::optional<int64_t>(60), std::optional<int64_t>(1)));
    const auto keysAudio = std::ranges::find(returned.tracks, std::string("Keys_Audio"), &RPPTrack::name);
    ASSERT_NE(keysAudio, returned.tracks.end());
    ASSERT_EQ(keysAudio->items.size(), 1);
    EXPECT_EQ(keysAudio->items[0].fadeIn.shape, 5);
    const auto dialog = std::ranges::find(returned.tracks, std::string("Dialog"), &RPPTrack::name);
    ASSERT_NE(dialog, returned.tracks.end());
    for (const RPPItem& item : dialog->items) {
        EXPECT_EQ(item.fadeIn.length + item.fadeOut.length, 0) << item.name;
    }

    SKIP_WITHOUT_OUTSIDE_READERS();
    const Json facts = test::outsideFacts(session);
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(facts["timeline"]["frameRate"], "59.94drop");
    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    // The short item lies on the long one, which plays until it starts.
    EXPECT_EQ(mainPlaylist(facts, "Dialog"), (Spans{{0, 480000}, {480000, 960000}}));
    EXPECT_TRUE((*factsTrack(facts, "Dialog"))["fades"].empty());
    // The crossfade lies where the loops meet, as long as the first repeat of the later one, which plays to its end.
    const Json* loops = factsTrack(facts, "Loops");
    ASSERT_NE(loops, nullptr);
    ASSERT_EQ((*loops)["fades"].size(), 1);
    const Json& crossfade = (*loops)["fades"][0];
    EXPECT_EQ(crossfade["kind"], "crossfade");
    EXPECT_EQ(crossfade["start"], 758400);
    EXPECT_EQ(crossfade["length"], 4800);
    EXPECT_EQ(mainPlaylist(facts, "Loops").back().second, 998400);
    // The audio of the track that plays MIDI lies on a track beside it, with its S-curve.
    const Json* beside = factsTrack(facts, "Keys_Audio");
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(mainPlaylist(facts, "Keys_Audio"), (Spans{{0, 144000}}));
    ASSERT_EQ((*beside)["fades"].size(), 1);
    EXPECT_EQ((*beside)["fades"][0]["shape"], "s_curve");
}

// Pro Tools mutes a silent take, and holds its silence as its lowest clip gain, so that unmuting it plays nothing.
TEST(ReaperRoundTrip, ASilentTakeComesBackSilent) {
    const TemporaryDirectory folder;
    writeSilence(folder / "source/a.wav", 1, 10, 48000);
    const std::string project =
        writeProject(folder / "source", trackText("T", "", {itemText(1, 2, {{"a", 0}}, 0, "      VOLPAN 0 0 1 -1\n")}));
    const auto [original, session, back] = convertThereAndBack(project, folder.path());
    ASSERT_TRUE(fileExists(back));
    const RPPProject read = readProject(back);
    ASSERT_EQ(read.tracks.size(), 1);
    ASSERT_EQ(read.tracks[0].items.size(), 1);
    EXPECT_EQ(read.tracks[0].items[0].volume, 0);
}

/// The tracks of a project by name, with the folder that each lies in and whether its main send is on.
std::vector<std::tuple<std::string, std::string, bool>> folderLayout(const RPPProject& project) {
    std::vector<std::tuple<std::string, std::string, bool>> layout;
    std::vector<std::string> folders;
    for (const RPPTrack& track : project.tracks) {
        layout.emplace_back(track.name, folders.empty() ? "" : folders.back(), track.mainSend.enabled != 0);
        if (track.folderDepthChange > 0) folders.push_back(track.name.str());
        for (int64_t closed = track.folderDepthChange; closed < 0 && !folders.empty(); ++closed) folders.pop_back();
    }
    return layout;
}

// A track that a folder holds but does not hear keeps its place in the folder, and still sends nothing to it.
TEST(ReaperRoundTrip, AFolderChildWithItsMainSendOffComesBackInItsPlace) {
    const TemporaryDirectory folder;
    writeSilence(folder / "source/a.wav", 1, 10, 48000);
    const std::string midiItem =
        "    <ITEM\n      POSITION 1\n      LENGTH 2\n      <SOURCE MIDI\n        HASDATA 1 960 QN\n"
        "        E 0 90 3c 60\n        E 960 80 3c 00\n        E 0 b0 7b 00\n      >\n    >\n";
    const std::string project =
        writeProject(folder / "source", trackText("Band", "    ISBUS 1 1\n", {}) +
                                            trackText("Keys", "    MAINSEND 0 0\n", {midiItem}) +
                                            trackText("Pad", "    MAINSEND 0 0\n", {itemText(1, 2, {{"a", 0}})}) +
                                            trackText("Bass", "    ISBUS 2 -1\n", {itemText(1, 2, {{"a", 0}})}) +
                                            trackText("After", "", {itemText(1, 2, {{"a", 0}})}));
    const auto [original, session, back] = convertThereAndBack(project, folder.path());
    ASSERT_TRUE(fileExists(back));
    EXPECT_EQ(folderLayout(readProject(back)), folderLayout(readProject(original)));
}

// The folder that stands for REAPER's master in a session goes back to the master, so each pass makes one anew.
TEST(ReaperRoundTrip, ACorpusProjectKeepsOneMasterThroughThreeSessions) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    std::string project = withStandIns(test::corpusPath("rpp/v6-folders.rpp"), folder / "source");
    const auto masterFolders = [](const RPPProject& read) {
        return std::ranges::count_if(read.tracks,
                                     [](const RPPTrack& track) { return track.name.view().starts_with("MASTER"); });
    };
    const auto placesOf = [](const RPPProject& read) {
        return mapped(folderLayout(read), [](const auto& track) { return std::pair(get<0>(track), get<1>(track)); });
    };
    const RPPProject first = readProject(project);
    std::optional<RPPProject> firstBack;
    for (int pass = 1; pass <= 3; ++pass) {
        const auto trip = convertThereAndBack(project, folder / fmt::format("pass{}", pass));
        ASSERT_TRUE(fileExists(trip.back)) << pass;
        const RPPProject back = readProject(trip.back);
        EXPECT_EQ(masterFolders(back), 0) << pass;
        EXPECT_EQ(placesOf(back), placesOf(first)) << pass;
        // The first pass keeps the project's layout with each main send, and every later pass what the first gave.
        EXPECT_EQ(folderLayout(back), folderLayout(firstBack ? *firstBack : first)) << pass;
        if (!firstBack) firstBack = back;
        EXPECT_NEAR(back.masterVolume, first.masterVolume, 1e-3) << pass;
        if (test::haveOutsideReaders()) {
            const Json facts = test::outsideFacts(trip.session);
            int64_t found = 0;
            for (const Json& track : facts["mixer"]["tracks"]) {
                found += track["routingFolder"] == true && track["name"].get<std::string>().starts_with("MASTER");
            }
            EXPECT_EQ(found, 1) << pass;
        }
        project = trip.back;
    }
}

std::vector<int64_t> pointPositions(const Json& facts, const std::string& track, const std::string& lane) {
    std::vector<int64_t> positions;
    for (const Json& mixed : facts["mixer"]["tracks"]) {
        if (mixed["name"] != track) continue;
        for (const Json& point : mixed[lane]) positions.push_back(point[0].get<int64_t>());
    }
    return positions;
}

// REAPER writes seconds with up to 16 digits, so a time on a sample may be read a hair before it.
TEST(ReaperRoundTrip, TimesBetweenSamplesGoToTheNearestInTheSession) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    writeSilence(folder / "source/vox.wav", 1, 100, 44100);
    const std::string project = folder / "source/Times.rpp";
    writeFileAtomically(project, asBytes(R"(<REAPER_PROJECT 0.1 "7.0/linux-x86_64" 1700000000
  SAMPLERATE 44100 0 0
  TEMPO 120 4 4
  MARKER 1 22.62784580498866 Cue 0 0 1 R
  <TRACK
    NAME Vox
    NCHAN 1
    <VOLENV2
      ACT 1 -1
      PT 0 1 0
      PT 74.12968253968253 0.5 0
    >
    <PANENV2
      ACT 1 -1
      PT 0 0 0
      PT 74.12968253968253 0.5 0
    >
    <ITEM
      POSITION 1
      LENGTH 80
      FADEIN 1 0.0226757369614512 0 1 0 0 0
      FADEOUT 1 0 0 1 0 0 0
      <SOURCE WAVE
        FILE "vox.wav"
      >
    >
  >
>
)"));
    const std::string session = folder / "session/Times.ptx";
    ASSERT_TRUE(test::runQuorvel({"--convert", project, session}).succeeded());

    const Json facts = test::outsideFacts(session);
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(markerSamples(facts), std::vector<int64_t>{997888});
    EXPECT_THAT(pointPositions(facts, "Vox", "volume"), testing::Contains(3269119));
    EXPECT_THAT(pointPositions(facts, "Vox", "pan"), testing::Contains(3269119));
    std::vector<int64_t> fadeIns;
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& fade : track["fades"]) {
            if (fade["kind"] == "fade_in") fadeIns.push_back(fade["length"].get<int64_t>());
        }
    }
    EXPECT_EQ(fadeIns, std::vector<int64_t>{1000});
}

// An item in musical time at 44.1 kHz often lies on half a sample, and a tempo change between two samples puts the
// session's ticks a little off the project's: each item still lands on its sample in the session, on the same tick
// pass after pass, and comes back there.
TEST(ReaperRoundTrip, ABeatTimeProjectKeepsEveryItemOnItsSampleThroughSessions) {
    const TemporaryDirectory folder;
    writeSilence(folder / "source/beat.wav", 1, 20, 44100);
    std::string items;
    std::multiset<int64_t> samples;
    for (int step = 8; step < 48; ++step) {
        const double position = 0.125 + 0.25 * step;
        items += plainItem("beat", position, 0.25, "      BEAT 1\n");
        samples.insert(std::llround(position * 44100));
    }
    const std::string project = folder / "source/Beats.rpp";
    writeFileAtomically(project, asBytes("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n"
                                         "  SAMPLERATE 44100 0 0\n  TEMPO 97.3 4 4\n  <TEMPOENVEX\n    ACT 1 -1\n"
                                         "    PT 0 97.3 1\n    PT 1.2345678901234 128.7 1\n    PT 7.7777777777 61.7 1\n"
                                         "  >\n  <TRACK\n    NAME Beats\n    NCHAN 1\n" +
                                         items + "  >\n>\n"));
    std::string source = project;
    std::optional<std::vector<int64_t>> firstTicks;
    for (int pass = 1; pass <= 2; ++pass) {
        const auto trip = convertThereAndBack(source, folder / fmt::format("pass{}", pass));
        ASSERT_TRUE(fileExists(trip.back)) << pass;
        std::multiset<int64_t> back;
        const RPPProject returned = readProject(trip.back);
        for (const RPPItem& item : returned.tracks.at(0).items) {
            back.insert(std::llround(item.position * 44100));
        }
        EXPECT_EQ(back, samples) << pass;
        source = trip.back;
        if (!test::haveOutsideReaders()) continue;
        const Json facts = test::outsideFacts(trip.session);
        ASSERT_FALSE(facts.is_null());
        std::multiset<int64_t> starts;
        std::vector<int64_t> ticks;
        for (const Json& clip : (*factsTrack(facts, "Beats"))["clips"]) {
            starts.insert(clip["start"].get<int64_t>());
            ticks.push_back(clip["tick"].get<int64_t>());
        }
        EXPECT_EQ(starts, samples) << pass;
        if (firstTicks) {
            EXPECT_EQ(ticks, *firstTicks);
        }
        firstTicks = ticks;
    }
}

/// The seconds at which a project's tempo points, each held to the next, have played `beats` quarter notes.
double secondsOfBeats(std::vector<rpp::read::RPPTempoPoint> points, double beats) {
    std::ranges::stable_sort(points, {}, &rpp::read::RPPTempoPoint::time);
    double played = 0;
    for (size_t index = 0; index < points.size(); ++index) {
        const double bpm = points[index].bpm;
        const double length = index + 1 < points.size() ? points[index + 1].time - points[index].time : INFINITY;
        if (played + length * bpm / 60 >= beats) return points[index].time + (beats - played) * 60 / bpm;
        played += length * bpm / 60;
    }
    return NAN;
}

// A loop whose section is a fraction of a sample long repeats thousands of times, and a gradual tempo change ramps
// between steps: through a session and back, every repeat and every beat stays where REAPER plays it.
TEST(ReaperRoundTrip, ALongLoopAndAGradualTempoChangeComeBackWhereREAPERPlaysThem) {
    const TemporaryDirectory folder;
    writeSilence(folder / "source/loop.wav", 1, 2, 44100);
    constexpr double position = 0.25, section = 0.01000007;
    constexpr int repeats = 3000;
    const std::string project = folder / "source/Loop.rpp";
    writeFileAtomically(
        project, asBytes(fmt::format(
                     "<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE 44100 0 0\n"
                     "  TEMPO 120 4 4\n  <TEMPOENVEX\n    PT 0 120 1\n    PT 2 120 0\n    PT 6 60 1\n  >\n"
                     "  <TRACK\n    NAME Loop\n    <ITEM\n      POSITION {}\n      LENGTH {:.10f}\n      LOOP 1\n"
                     "      <SOURCE SECTION\n        LENGTH {}\n        STARTPOS 0.5\n        <SOURCE WAVE\n"
                     "          FILE \"loop.wav\"\n        >\n      >\n    >\n  >\n>\n",
                     position, repeats * section, section)));
    const auto trip = convertThereAndBack(project, folder.path());
    ASSERT_TRUE(fileExists(trip.back));
    const RPPProject returned = readProject(trip.back);
    const std::vector<RPPItem>& items = returned.tracks.at(0).items;
    ASSERT_EQ(items.size(), static_cast<size_t>(repeats));
    for (size_t repeat = 0; repeat < items.size(); ++repeat) {
        EXPECT_NEAR(items[repeat].position, position + static_cast<double>(repeat) * section, 1.0 / 44100) << repeat;
    }
    // From 2 s, 2 beats a second at first and 1 beat a second less every 4 seconds, until 60 BPM at 6 s.
    for (int beat = 0; beat <= 14; ++beat) {
        const double k = std::clamp(beat - 4, 0, 6);
        const double reaper =
            beat <= 4 ? beat * 0.5 : 2 + 2 * k / (2 + std::sqrt(4 - 0.5 * k)) + std::max(beat - 10, 0);
        EXPECT_NEAR(secondsOfBeats(returned.tempoPoints, beat), reaper, 1.0 / 44100) << beat;
    }
}

std::vector<Json> lane(const Json& facts, const std::string& track, const std::string& name) {
    for (const Json& mixed : facts["mixer"]["tracks"]) {
        if (mixed["name"] == track) return mixed[name].get<std::vector<Json>>();
    }
    return {};
}

// Pro Tools has no balance: a stereo track off its balance has both channels panned, says so in the report, and comes
// back to REAPER with both sides where the session has them; a mono track pans as REAPER does, without a word.
TEST(ReaperRoundTrip, AStereoTrackOffItsBalanceComesBackAsTheSessionPlaysIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    writeSilence(folder / "source/wide.wav", 2, 10, 48000);
    writeSilence(folder / "source/narrow.wav", 1, 10, 48000);
    const std::string project = folder / "source/Balance.rpp";
    const auto track = [](std::string_view name, std::string_view pan, std::string_view file) {
        return fmt::format(
            "  <TRACK\n    NAME {}\n{}    NCHAN 2\n    <ITEM\n      POSITION 0\n      LENGTH 8\n"
            "      <SOURCE WAVE\n        FILE \"{}\"\n      >\n    >\n  >\n",
            name, pan, file);
    };
    writeFileAtomically(project, asBytes("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE 48000 0 0\n"
                                         "  PANMODE 3\n" +
                                         track("Left", "    VOLPAN 1 -1 -1 -1 1\n", "wide.wav") +
                                         track("Right", "    VOLPAN 1 0.5 -1 -1 1\n", "wide.wav") +
                                         track("Dual", "    PANMODE 6\n    VOLPAN 1 0 -1 -1 -0.5\n", "wide.wav") +
                                         track("Mono", "    VOLPAN 1 -1 -1 -1 1\n", "narrow.wav") + ">\n"));
    const std::string session = folder / "session/Balance.ptx";
    const auto there = test::runQuorvel({"--convert", project, session});
    ASSERT_TRUE(there.succeeded()) << there.output << there.errors;
    const auto named = [&](std::string_view name) {
        return there.output.find(fmt::format("[Stereo balance] track '{}'", name)) != std::string::npos;
    };
    EXPECT_TRUE(named("Left") && named("Right")) << there.output;
    EXPECT_FALSE(named("Dual") || named("Mono")) << there.output;

    const Json facts = test::outsideFacts(session);
    ASSERT_FALSE(facts.is_null());
    const std::tuple<std::string, int64_t, int64_t> sides[] = {
        {"Left", -100, -100}, {"Right", 50, 50}, {"Dual", -100, -50}};
    for (const auto& [name, left, right] : sides) {
        EXPECT_EQ(lane(facts, name, "pan"), std::vector<Json>{Json::array({0, left})}) << name;
        EXPECT_EQ(lane(facts, name, "panR"), std::vector<Json>{Json::array({0, right})}) << name;
    }
    EXPECT_EQ(lane(facts, "Mono", "pan"), std::vector<Json>{Json::array({0, -100})});

    const std::string back = folder / "back/Balance.rpp";
    ASSERT_TRUE(test::runQuorvel({"--convert", session, back}).succeeded());
    const RPPProject returned = readProject(back);
    std::map<std::string, const RPPTrack*, std::less<>> byName;
    for (const RPPTrack& returnedTrack : returned.tracks) byName[returnedTrack.name.str()] = &returnedTrack;
    ASSERT_TRUE(byName.contains("Left") && byName.contains("Right") && byName.contains("Dual") &&
                byName.contains("Mono"));
    for (const auto& [name, left, right] : sides) {
        const RPPTrack& stereo = *byName.at(name);
        EXPECT_EQ(stereo.panMode, 6) << name;
        EXPECT_NEAR(stereo.dualPanLeft, static_cast<double>(left) / 100, 1e-9) << name;
        EXPECT_NEAR(stereo.dualPanRight, static_cast<double>(right) / 100, 1e-9) << name;
    }
    EXPECT_NEAR(byName.at("Mono")->pan, -1, 1e-9);
}

/// What a pass through a session must give back as the pass before did: the tracks and their mix, and the items,
/// in samples.
std::vector<std::string> whatPlays(const RPPProject& project) {
    const auto samples = [&](double seconds) {
        return std::llround(seconds * static_cast<double>(project.sampleRate));
    };
    std::vector<std::string> lines{
        fmt::format("{} tracks, master {:.4f} {:.3f}", project.tracks.size(), project.masterVolume, project.masterPan)};
    for (const RPPTrack& track : project.tracks) {
        lines.push_back(fmt::format("'{}' send {} at {:.4f} pan {:.3f}, sides {:.3f} {:.3f}", track.name,
                                    track.mainSend.enabled, track.volume, track.pan, track.dualPanLeft,
                                    track.dualPanRight));
        for (const RPPItem& item : track.items) {
            lines.push_back(fmt::format("  {} for {}, fades {} {}", samples(item.position), samples(item.length),
                                        samples(item.fadeIn.length), samples(item.fadeOut.length)));
        }
    }
    return lines;
}

// A pass through a session gives back the pan law and the width of the master that the project had, and every later
// pass gives back what the first did.
TEST(ReaperRoundTrip, EveryPassThroughASessionGivesBackWhatTheFirstDid) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const TemporaryDirectory folder;
        const RPPProject original = readProject(path);
        std::string project = path;
        std::optional<std::vector<std::string>> first;
        for (int pass = 1; pass <= 3; ++pass) {
            const auto trip = convertThereAndBack(project, folder / fmt::format("pass{}", pass));
            ASSERT_TRUE(fileExists(trip.back)) << path << " " << pass;
            const RPPProject back = readProject(trip.back);
            EXPECT_NEAR(back.panLaw, original.panLaw, 1e-3) << path << " " << pass;
            EXPECT_EQ(back.masterChannels, original.masterChannels) << path << " " << pass;
            if (first) {
                EXPECT_EQ(whatPlays(back), *first) << path << " " << pass;
            } else {
                first = whatPlays(back);
            }
            project = trip.back;
        }
    }
}

// Two items that cross with fades of one REAPER shape make a crossfade of the shape and bend that a fade of that shape
// has, in the session and back in REAPER.
TEST(ReaperRoundTrip, ACrossfadeKeepsTheShapeOfItsFades) {
    struct Case {
        int shape;
        std::string slope, form;
        int64_t value;
        double backShape, backBend;
    };
    const std::vector<Case> cases{
        {0, "equal_gain", "standard", 0, 0, 0},       {1, "equal_gain", "standard", 16384, 0, 1},
        {2, "equal_gain", "standard", -16384, 0, -1}, {3, "equal_gain", "standard", 32767, 0, 2},
        {4, "equal_gain", "standard", -32768, 0, -2}, {5, "equal_power", "standard", 0, 0, 0},
        {6, "equal_power", "standard", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TemporaryDirectory folder;
        writeSilence(folder / "source/a.wav", 1, 4, 48000);
        writeSilence(folder / "source/b.wav", 1, 4, 48000);
        const std::string fades =
            fmt::format("      FADEIN {0} 0.5 0 1 0 0 0\n      FADEOUT {0} 0.5 0 1 0 0 0\n", c.shape);
        const std::string project = writeProject(
            folder / "source", trackText("Dialog", "", {plainItem("a", 0, 3, fades), plainItem("b", 2.5, 3, fades)}));
        const auto trip = convertThereAndBack(project, folder.path());
        ASSERT_TRUE(fileExists(trip.back)) << c.shape;
        const RPPItem later = readProject(trip.back).tracks.at(0).items.at(1);
        EXPECT_EQ(later.fadeIn.shape, c.backShape) << c.shape;
        EXPECT_NEAR(later.fadeIn.curve, c.backBend, 1e-3) << c.shape;
        if (!test::haveOutsideReaders()) continue;
        const Json facts = test::outsideFacts(trip.session);
        ASSERT_FALSE(facts.is_null());
        const Json* track = factsTrack(facts, "Dialog");
        ASSERT_NE(track, nullptr);
        bool found = false;
        for (const Json& fade : (*track)["fades"]) {
            if (fade["kind"] != "crossfade") continue;
            found = true;
            EXPECT_EQ(fade["slope"], c.slope) << c.shape;
            EXPECT_EQ(fade["shape"], c.form) << c.shape;
            EXPECT_EQ(fade["shapeValue"].get<int64_t>(), c.value) << c.shape << " " << fade.dump();
        }
        EXPECT_TRUE(found) << c.shape;
    }
}

// Audio on a track that plays MIDI goes to a track made beside it, which does not name the plug-ins again; a track of
// the user's own named as such a track would be, with the same plug-ins, still names its own.
TEST(ReaperRoundTrip, OnlyATrackMadeBesideAnotherLeavesItsPlugInsUnnamed) {
    const TemporaryDirectory folder;
    writeSilence(folder / "source/hit.wav", 1, 4, 48000);
    const std::string chain =
        "    <FXCHAIN\n      <VST \"VSTi: Synth (Maker)\" synth.so 0 \"\" 1234<56> \"\"\n        AAAA\n      >\n    "
        ">\n";
    const std::string midi =
        "    <ITEM\n      POSITION 0\n      LENGTH 2\n      <SOURCE MIDI\n        HASDATA 1 960 QN\n"
        "        E 0 90 3c 60\n        E 480 80 3c 00\n      >\n    >\n";
    const std::string project =
        writeProject(folder / "source", trackText("Keys", chain, {midi, plainItem("hit", 0, 3)}) +
                                            trackText("Keys_Audio", chain, {plainItem("hit", 0, 3)}));
    const auto run = test::runQuorvel({"--convert", project, folder / "session/Mix.ptx"});
    ASSERT_TRUE(run.succeeded()) << run.output << run.errors;
    std::vector<std::string> named;
    for (const std::string_view line : splitLines(run.output)) {
        if (line.find("[Plug-ins]") != std::string_view::npos) named.emplace_back(line);
    }
    ASSERT_EQ(named.size(), 2) << run.output;
    EXPECT_THAT(named[0], testing::HasSubstr("'Keys'"));
    EXPECT_THAT(named[1], testing::Not(testing::HasSubstr("'Keys'")));
}

}  // namespace
}  // namespace quorvel
