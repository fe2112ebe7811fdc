#include <fmt/core.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <span>
#include <tuple>

#include "convert/session_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

// What a written session plays, clip by clip, as the reader written apart from ours finds it: a playlist plays one
// clip at a time, and a crossfade lies within the two clips that it joins.

namespace quorvel {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int64_t rate = 48000;

/// Small projects of items that overlap, meet or loop, each on a track of its own name, playing "tone.wav".
const std::pair<const char*, const char*> shapes[] = {
    {"together", "POSITION 48;LENGTH 8.2|POSITION 48;LENGTH 0.05"},
    {"dot", "POSITION 10;LENGTH 0.00001|POSITION 10;LENGTH 25"},
    {"inside", "POSITION 1;LENGTH 4;FADEIN 1 0.01;FADEOUT 1 0.01|POSITION 2;LENGTH 1"},
    // Off the sample grid, a start and a length rounded apart would end a sample into the next item.
    {"join",
     "POSITION 0.00021875;LENGTH 0.99978125000001;FADEIN 1 0.01;FADEOUT 1 0.01|POSITION 1;LENGTH 2;FADEIN 1 0.01"},
    {"section", "POSITION 0;LENGTH 4;LOOP 1;FADEIN 1 0.1;FADEOUT 1 0.1;SECTION 1 0.5"},
    {"gone", "POSITION 0;LENGTH 4;LOOP 1;FILE gone.wav"},
    // Loops of a one-second file into a crossfade: within the last repeat, across a repeat, and from one.
    {"loopjoin",
     "POSITION 0;LENGTH 3.5;LOOP 1;FADEIN 1 0.01;FADEOUT 1 0.3;FILE loop.wav|POSITION 3.2;LENGTH 2;FADEIN 1 0.3"},
    {"loopacross", "POSITION 0;LENGTH 3.5;LOOP 1;FADEOUT 1 0.8;FILE loop.wav|POSITION 2.7;LENGTH 2;FADEIN 1 0.8"},
    {"looprepeat", "POSITION 0;LENGTH 3.5;LOOP 1;FADEOUT 1 0.5;FILE loop.wav|POSITION 3;LENGTH 2;FADEIN 1 0.5"},
    {"stretched", "POSITION 0;LENGTH 1.1;LOOP 1;SM 0 0 + 1 1.1;FILE loop.wav"},
    {"early", "POSITION 1;LENGTH 2;SOFFS -0.02618593047325;FADEIN 1 0.1"},
    // Played once, a take of a file shorter than its item ends with the file, and its fade-out lies in the silence.
    {"once", "POSITION 0;LENGTH 4;LOOP 0;FADEIN 1 0.3;FADEOUT 1 1;FILE loop.wav"},
    // A file is audio by what it holds, whatever its name ends with.
    {"download", "POSITION 0;LENGTH 1;FILE take.wav.part|POSITION 2;LENGTH 1;FILE notes.txt"},
};

std::string itemText(std::string_view lines) {
    std::string item = "  <ITEM\n", file = "tone.wav";
    std::optional<std::string> section;
    for (const std::string_view line : split(lines, ';')) {
        if (line.starts_with("SECTION ")) {
            const auto values = split(line.substr(8), ' ');
            section =
                fmt::format("      <SOURCE SECTION\n        LENGTH {}\n        STARTPOS {}\n", values[0], values[1]);
        } else if (line.starts_with("FILE ")) {
            file = line.substr(5);
        } else {
            item += fmt::format("    {}\n", line);
        }
    }
    const std::string source = fmt::format("<SOURCE WAVE\n        FILE \"{}\"\n      >\n", file);
    return item + (section ? *section + "        " + source + "      >\n" : "      " + source) + "  >\n";
}

std::string shapesProject() {
    std::string text = fmt::format("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE {} 0 0\n", rate);
    for (const auto& [name, items] : shapes) {
        text += fmt::format("  <TRACK\n    NAME {}\n", name);
        for (const std::string_view item : split(items, '|')) text += itemText(item);
        text += "  >\n";
    }
    return text + ">\n";
}

void writeShapes(const TemporaryDirectory& folder) {
    test::writeWav(folder / "shapes/tone.wav", {.frames = 40 * rate, .sampleRate = rate, .bitDepth = 16});
    test::writeWav(folder / "shapes/loop.wav", {.frames = rate, .sampleRate = rate, .bitDepth = 16});
    test::writeWav(folder / "shapes/take.wav.part", {.frames = rate, .sampleRate = rate, .bitDepth = 16});
    writeFileAtomically(folder / "shapes/notes.txt", "Not audio, though an item plays it.\n");
    writeFileAtomically(folder / "shapes/shapes.rpp", shapesProject());
}

/// The fades of each clip that fade it in or out by themselves, with the track's clips by channel: what they add up to
/// must leave a sample between them, or Pro Tools drops the clip.
void addFadesThatMeet(const Json& track, std::map<int64_t, std::vector<std::pair<int64_t, int64_t>>>& byChannel,
                      std::vector<std::string>& faults) {
    struct Faded {
        int64_t length = 0;
        int count = 0;
    };
    std::map<std::tuple<int64_t, int64_t, int64_t>, Faded> fadedClips;  // by channel, start and end
    const int64_t slack = track["tickBased"] ? 1 : 0;
    for (const Json& fade : track["fades"]) {
        if (fade["kind"] == "crossfade") continue;
        const int64_t channel = fade["channel"], start = fade["start"], length = fade["length"];
        const bool fadesIn = fade["kind"] == "fade_in";
        const int64_t edge = fadesIn ? start : start + length;
        const auto& clips = byChannel[channel];
        const auto clip = std::ranges::find_if(
            clips, [&](const auto& clip) { return std::abs((fadesIn ? clip.first : clip.second) - edge) <= slack; });
        if (clip == clips.end()) {
            faults.push_back(fmt::format("{} channel {}: {} at {} lies on no clip's edge",
                                         track["name"].get<std::string>(), channel, fade["kind"].get<std::string>(),
                                         edge));
            continue;
        }
        Faded& faded = fadedClips[{channel, clip->first, clip->second}];
        faded.length += length;
        ++faded.count;
    }
    for (const auto& [clip, faded] : fadedClips) {
        const auto& [channel, start, end] = clip;
        if (faded.length > end - start || (faded.count > 1 && faded.length >= end - start)) {
            faults.push_back(fmt::format("{} channel {}: fades of {} samples in clip {}-{}",
                                         track["name"].get<std::string>(), channel, faded.length, start, end));
        }
    }
}

/// What a session plays that no session should: two clips of a channel at once, a crossfade that reaches past the
/// clips that it joins, or fades of a clip that meet. One line each.
std::vector<std::string> playingFaults(const Json& facts, size_t& clipCount, size_t& crossfadeCount) {
    std::vector<std::string> faults;
    for (const Json& track : facts["timeline"]["tracks"]) {
        std::map<int64_t, std::vector<std::pair<int64_t, int64_t>>> byChannel;
        for (const Json& clip : track["clips"]) byChannel[clip["channel"]].emplace_back(clip["start"], clip["end"]);
        for (auto& [channel, clips] : byChannel) {
            std::ranges::sort(clips);
            clipCount += clips.size();
            for (size_t i = 1; i < clips.size(); ++i) {
                if (clips[i - 1].second > clips[i].first) {
                    faults.push_back(fmt::format("{} channel {}: {}-{} overlaps {}-{}",
                                                 track["name"].get<std::string>(), channel, clips[i - 1].first,
                                                 clips[i - 1].second, clips[i].first, clips[i].second));
                }
            }
        }
        for (const Json& fade : track["fades"]) {
            if (fade["kind"] != "crossfade") continue;
            ++crossfadeCount;
            const auto& clips = byChannel[fade["channel"]];
            const int64_t cut = fade["position"], start = fade["start"], end = start + fade["length"].get<int64_t>();
            // On a track placed in ticks, a clip's edge may be read a sample away from the cut.
            const int64_t slack = track["tickBased"] ? 1 : 0;
            const auto near = [&](int64_t edge) { return std::abs(edge - cut) <= slack; };
            const auto before = std::ranges::find_if(clips, [&](const auto& clip) { return near(clip.second); });
            const auto after = std::ranges::find_if(clips, [&](const auto& clip) { return near(clip.first); });
            if (before == clips.end() || after == clips.end() || start < before->first || end > after->second) {
                faults.push_back(fmt::format("{} channel {}: crossfade {}-{} at {} reaches past its clips",
                                             track["name"].get<std::string>(), fade["channel"].get<int64_t>(), start,
                                             end, cut));
            }
        }
        addFadesThatMeet(track, byChannel, faults);
    }
    return faults;
}

std::string convert(const std::string& input, const std::string& output, std::string* printed = nullptr) {
    const auto result = test::runQuorvel({"--convert", input, output});
    EXPECT_TRUE(result.succeeded()) << input << "\n" << result.errors;
    if (printed) *printed = result.output + result.errors;
    return output;
}

TEST(PlayingClips, EveryCorpusProjectAndEveryShapeOfOverlapPlaysOneClipAtATime) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    writeShapes(folder);
    std::vector<std::pair<std::string, std::string>> projects{{"shapes", folder / "shapes/shapes.rpp"}};
    for (const std::string& project : test::corpusFiles("rpp", "rpp")) {
        projects.emplace_back(fileStem(lastPathComponent(project)), project);
    }
    std::vector<std::string> sessions;
    for (const auto& [name, project] : projects) {
        const std::string session = convert(project, folder / ("out/" + name + "/" + name + ".ptx"));
        sessions.push_back(session);
        size_t clips = 0, crossfades = 0;
        const auto faults = playingFaults(test::outsideFacts(session), clips, crossfades);
        std::cout << fmt::format("{}: {} clips, {} crossfades, {} faults\n", name, clips, crossfades, faults.size());
        for (const std::string& fault : faults) std::cout << "  " << fault << "\n";
        EXPECT_THAT(faults, IsEmpty()) << name;
    }
    EXPECT_THAT(test::ptxInspectFaults(sessions), IsEmpty());
}

/// Each clip of the track's first channel as "start-end from sourceIn", and its fades as "kind length".
std::vector<std::string> clipsOf(const Json& facts, const std::string& name) {
    std::vector<std::string> lines;
    for (const Json& track : facts["timeline"]["tracks"]) {
        if (track["name"] != name) continue;
        for (const Json& clip : track["clips"]) {
            if (clip["channel"] != 0) continue;
            lines.push_back(fmt::format("{}-{} from {}", clip["start"].get<int64_t>(), clip["end"].get<int64_t>(),
                                        clip["sourceIn"].get<int64_t>()));
        }
        for (const Json& fade : track["fades"]) {
            lines.push_back(fmt::format("{} {} at {}", fade["kind"].get<std::string>(), fade["length"].get<int64_t>(),
                                        fade["position"].get<int64_t>()));
        }
    }
    return lines;
}

/// Each item of the track as "position-end from offset" in samples, and its fades' lengths.
std::vector<std::string> itemsOf(const rpp::read::RPPProject& project, const std::string& name) {
    std::vector<std::string> lines;
    const auto samples = [](double seconds) { return std::llround(seconds * rate); };
    for (const rpp::read::RPPTrack& track : project.tracks) {
        if (track.name != name) continue;
        for (const rpp::read::RPPItem& item : track.items) {
            lines.push_back(fmt::format("{}-{} from {} fades {} {}", samples(item.position),
                                        samples(item.position + item.length), samples(item.startOffset),
                                        samples(item.fadeIn.length), samples(item.fadeOut.length)));
        }
    }
    return lines;
}

// What plays on top comes back as it was, with the rest of what it covered; a join stays a join with its fades; a
// looped section repeats that section.
TEST(PlayingClips, OverlapsJoinsAndLoopedSectionsPlayAndComeBackAsTheyWere) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    writeShapes(folder);
    std::string printed;
    const std::string session = convert(folder / "shapes/shapes.rpp", folder / "out/shapes.ptx", &printed);
    const Json facts = test::outsideFacts(session);
    EXPECT_THAT(clipsOf(facts, "together"), ElementsAre("2304000-2306400 from 0", "2306400-2697600 from 2400"));
    EXPECT_THAT(clipsOf(facts, "dot"), ElementsAre("480000-1680000 from 0"));
    EXPECT_THAT(clipsOf(facts, "section"),
                ElementsAre("0-48000 from 24000", "48000-96000 from 24000", "96000-144000 from 24000",
                            "144000-192000 from 24000", "fade_in 4800 at 0", "fade_out 4800 at 192000"));
    EXPECT_THAT(printed, HasSubstr("0.050s of the item lie under"));
    EXPECT_THAT(printed, HasSubstr("1.000s of the item lie under"));
    EXPECT_THAT(printed, HasSubstr("shorter than one sample"));
    EXPECT_THAT(printed, AllOf(HasSubstr("Loop not expanded"), HasSubstr("'gone'")));
    EXPECT_THAT(clipsOf(facts, "join"), ElementsAre("11-48000 from 0", "48000-144000 from 0", "fade_in 480 at 11",
                                                    "fade_out 480 at 48000", "fade_in 480 at 48000"));
    // A looped item's last tile crosses into the next clip as any item would, as far as the file goes on.
    EXPECT_THAT(clipsOf(facts, "loopjoin"),
                ElementsAre("0-48000 from 0", "48000-96000 from 0", "96000-144000 from 0", "144000-160800 from 0",
                            "160800-249600 from 7200", "fade_in 480 at 0", "crossfade 14400 at 160800"));
    EXPECT_THAT(clipsOf(facts, "loopacross"), ElementsAre("0-48000 from 0", "48000-96000 from 0", "96000-136800 from 0",
                                                          "136800-225600 from 7200", "crossfade 14400 at 136800"));
    // Where the next item starts as the loop repeats, what is left of the crossfade is that item's fade-in.
    EXPECT_THAT(clipsOf(facts, "looprepeat"), ElementsAre("0-48000 from 0", "48000-96000 from 0", "96000-144000 from 0",
                                                          "144000-240000 from 0", "fade_in 24000 at 144000"));
    EXPECT_THAT(printed, HasSubstr("crossfade into the next clip is shortened from 0.800s to 0.300s"));
    EXPECT_THAT(printed, HasSubstr("crossfade into the next clip of 0.500s is lost, and the next clip fades in"));
    // Stretched, the take fills the item once; its markers are dropped, so it plays once, unstretched.
    EXPECT_THAT(clipsOf(facts, "stretched"), ElementsAre("0-48000 from 0"));
    EXPECT_THAT(printed, HasSubstr("plays at its own speed, and once: the looped item is not repeated"));
    // The take plays its file from 26 ms into the item, and so does the clip.
    EXPECT_THAT(clipsOf(facts, "early"), ElementsAre("49257-144000 from 0", "fade_in 3543 at 49257"));
    EXPECT_THAT(printed, HasSubstr("the clip starts that much into the item"));
    EXPECT_THAT(clipsOf(facts, "once"), ElementsAre("0-48000 from 0", "fade_in 14400 at 0"));
    // The copy of a file that its name does not tell as audio is named as what it holds.
    EXPECT_THAT(clipsOf(facts, "download"), ElementsAre("0-48000 from 0"));
    EXPECT_TRUE(isRegularFile(folder / "out/Audio Files/take.wav"));
    EXPECT_THAT(printed, HasSubstr("'notes.txt' dropped — not a supported audio or video file"));

    // The interchange file carries what the session is made of: through it, every track plays the same clips.
    const std::string zel = folder / "shapes.zel", throughZel = folder / "zel/shapes.ptx";
    ASSERT_TRUE(test::runQuorvel({"--export-zel", folder / "shapes/shapes.rpp", zel}).succeeded());
    ASSERT_TRUE(test::runQuorvel({"--import-zel", zel, throughZel}).succeeded());
    const Json zelFacts = test::outsideFacts(throughZel);
    for (const auto& [name, items] : shapes) EXPECT_EQ(clipsOf(zelFacts, name), clipsOf(facts, name)) << name;
    // Back to REAPER from it, an item that loops its file loops there as it did, and one that loops a section of its
    // file, which a written project holds none of, is named.
    const std::string zelBack = folder / "zel-back/shapes.rpp";
    const ProcessResult fromZel = test::runQuorvel({"--import-zel", zel, zelBack});
    ASSERT_TRUE(fromZel.succeeded()) << fromZel.errors;
    const rpp::read::RPPProject looped = readProject(zelBack);
    const auto loops = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const rpp::read::RPPTrack& track : looped.tracks) {
            if (track.name != name) continue;
            for (const rpp::read::RPPItem& item : track.items) {
                found.push_back(fmt::format("{} from {} loop {}", std::llround(item.position * rate),
                                            std::llround(item.startOffset * rate), item.loop));
            }
        }
        return found;
    };
    EXPECT_THAT(loops("loopjoin"), ElementsAre("0 from 0 loop true", "153600 from 0 loop true"));
    EXPECT_THAT(loops("once"), ElementsAre("0 from 0 loop false"));
    EXPECT_THAT(loops("section"), ElementsAre("0 from 24000 loop false"));
    EXPECT_THAT(fromZel.output, HasSubstr("'section': not carried into the REAPER project: loops of a section"));
    EXPECT_THAT(fromZel.output, Not(HasSubstr("'loopjoin': not carried")));

    const std::string back = convert(session, folder / "back/shapes.rpp");
    const rpp::read::RPPProject project = readProject(back);
    EXPECT_THAT(itemsOf(project, "together"),
                ElementsAre("2304000-2306400 from 0 fades 0 0", "2306400-2697600 from 2400 fades 0 0"));
    EXPECT_THAT(itemsOf(project, "dot"), ElementsAre("480000-1680000 from 0 fades 0 0"));
    EXPECT_THAT(itemsOf(project, "inside"),
                ElementsAre("48000-96000 from 0 fades 480 0", "96000-144000 from 0 fades 0 0",
                            "144000-240000 from 96000 fades 0 480"));
    EXPECT_THAT(itemsOf(project, "join"),
                ElementsAre("11-48000 from 0 fades 480 480", "48000-144000 from 0 fades 480 0"));
    EXPECT_THAT(itemsOf(project, "early"), ElementsAre("49257-144000 from 0 fades 3543 0"));
    EXPECT_THAT(
        itemsOf(project, "loopjoin"),
        ElementsAre("0-48000 from 0 fades 480 0", "48000-96000 from 0 fades 0 0", "96000-144000 from 0 fades 0 0",
                    "144000-168000 from 0 fades 0 14400", "153600-249600 from 0 fades 14400 0"));
    // Each repeat comes back as an item that plays the section once, not as a loop of the whole file.
    EXPECT_THAT(itemsOf(project, "section"),
                ElementsAre("0-48000 from 24000 fades 4800 0", "48000-96000 from 24000 fades 0 0",
                            "96000-144000 from 24000 fades 0 0", "144000-192000 from 24000 fades 0 4800"));
}

// A looped section repeats from its start, each repeat on the sample nearest to where REAPER starts it: the item's
// exact place, its offset into the section (wrapped into it when it lies past it) and the section's exact length,
// whether the section plays forwards or reversed and whatever blend of its repeats REAPER makes, which is named.
// Through the interchange file the repeats are where they are.
TEST(PlayingClips, ALoopedSectionRepeatsOnTheSampleNearestToWhereREAPERRepeatsIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const struct Case {
        const char* name;
        double position, offset, start, length;
        const char* sourceLines;
    } cases[] = {
        {"grid", 1, 0, 1, 0.25, ""},
        {"offgrid", 0.777777, 0, 1.00001, 0.0123457, ""},
        {"offset", 1, 0.01, 0.5, 0.0523457, ""},
        {"pastend", 0.333337, 0.1, 0.5, 0.0523457, ""},
        {"reversed", 0.777777, 0.003, 2, 0.0123457, "MODE 2\n"},
        {"overlap", 0.777777, 0, 2, 0.0523457, "OVERLAP 0.01\n"},
    };
    const TemporaryDirectory folder;
    test::writeWav(folder / "in/tone.wav", {.frames = 10 * rate, .sampleRate = rate, .bitDepth = 16});
    std::string text = fmt::format("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE {} 0 0\n", rate);
    for (const Case& test : cases) {
        text += fmt::format(
            "  <TRACK\n    NAME {}\n    <ITEM\n      POSITION {}\n      LENGTH 0.5\n      LOOP 1\n      SOFFS {}\n"
            "      <SOURCE SECTION\n        LENGTH {}\n        STARTPOS {}\n        {}<SOURCE WAVE\n"
            "          FILE \"tone.wav\"\n        >\n      >\n    >\n  >\n",
            test.name, test.position, test.offset, test.length, test.start, test.sourceLines);
    }
    writeFileAtomically(folder / "in/sections.rpp", text + ">\n");
    std::string printed;
    const Json facts = test::outsideFacts(convert(folder / "in/sections.rpp", folder / "out/sections.ptx", &printed));
    const std::string zel = folder / "sections.zel", throughZel = folder / "zel/sections.ptx";
    ASSERT_TRUE(test::runQuorvel({"--export-zel", folder / "in/sections.rpp", zel}).succeeded());
    ASSERT_TRUE(test::runQuorvel({"--import-zel", zel, throughZel}).succeeded());
    const Json zelFacts = test::outsideFacts(throughZel);
    for (const Case& test : cases) {
        const double into = std::fmod(test.offset, test.length);
        for (const Json* read : {&facts, &zelFacts}) {
            std::vector<std::pair<int64_t, int64_t>> tiles;
            for (const Json& track : (*read)["timeline"]["tracks"]) {
                if (track["name"] != test.name) continue;
                for (const Json& clip : track["clips"]) {
                    if (clip["channel"] == 0) tiles.emplace_back(clip["start"], clip["sourceIn"]);
                }
            }
            std::ranges::sort(tiles);
            ASSERT_GE(tiles.size(), 2U) << test.name;
            EXPECT_EQ(tiles[0].first, std::llround(test.position * rate)) << test.name;
            EXPECT_NEAR(static_cast<double>(tiles[0].second), (test.start + into) * rate, 0.5) << test.name;
            for (size_t repeat = 1; repeat < tiles.size(); ++repeat) {
                const double exact =
                    (test.position + test.length - into + static_cast<double>(repeat - 1) * test.length) * rate;
                EXPECT_NEAR(static_cast<double>(tiles[repeat].first), exact, 0.5) << test.name << " " << repeat;
                EXPECT_EQ(tiles[repeat].second, std::llround(test.start * rate)) << test.name << " " << repeat;
            }
        }
    }
    EXPECT_THAT(printed, HasSubstr("[Reversed clip] track 'reversed'"));
    EXPECT_THAT(printed, HasSubstr("REAPER blends each repeat of the section into the next over 0.010s"));
}

TEST(PlayingClips, AnInterchangeClipPlaysTheFileItNamesOrTheImportEndsOnIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string numbered = test::writeWav(folder / "outside_src.1.wav");
    const std::string left = test::writeWav(folder / "take.L.wav");
    const struct Case {
        std::string poolName;  ///< Empty for an entry named by its file.
        std::string path;
        std::string clipPlays;
        std::string plays;  ///< As ptx-facts reads the session; empty where the import is to fail.
    } cases[] = {
        {"outside_src.1", numbered, "outside_src", ""},
        {"", left, "take", ""},
        {"", left, "take.L", "take.L.wav"},
        {"other", left, "take.L.wav", "take.L.wav"},
        {"outside_src.1", numbered, "outside_src.1", "outside_src.1.wav"},
    };
    for (const Case& test : cases) {
        Json pool = {{"path", test.path}};
        if (!test.poolName.empty()) pool["name"] = test.poolName;
        const Json clip = {{"name", "c"}, {"sourceFile", test.clipPlays}, {"start", 0}, {"end", 4800}};
        const Json track = {{"name", "T"}, {"kind", "audio"}, {"format", "mono"}, {"clips", {clip}}};
        const Json document = {{"zel", 1},
                               {"session", {{"sampleRate", rate}, {"poolFiles", {pool}}, {"tracks", {track}}}}};
        writeFileAtomically(folder / "in.zel", document.dump());
        const std::string session = folder / "out/session.ptx";
        removeAll(folder / "out");

        const ProcessResult result = test::runQuorvel({"--import-zel", folder / "in.zel", session});
        if (test.plays.empty()) {
            EXPECT_THAT(result.output, HasSubstr(fmt::format(
                                           "ERROR: Clip 'c' on track 'T' plays '{}', which is not in the file's pool",
                                           test.clipPlays)));
            EXPECT_FALSE(fileExists(session)) << test.clipPlays;
            continue;
        }
        ASSERT_TRUE(result.succeeded()) << result.output;
        const Json facts = test::outsideFacts(session);
        std::vector<std::string> played;
        for (const Json& written : facts["timeline"]["tracks"]) {
            for (const Json& each : written["clips"]) played.push_back(each["sourceFile"].get<std::string>());
        }
        EXPECT_THAT(played, ElementsAre(test.plays)) << test.clipPlays;
    }
}

/// A track of clips that play "a" of a .zel file.
std::string zelAudioTrack(const char* name, std::string_view clips, std::string_view more = "") {
    return fmt::format(R"({{"name": "{}", "kind": "audio", "format": "mono", "clips": [{}]{}}})", name, clips, more);
}

/// A .zel file of the tracks, whose pool holds `file` as "a", written to `path`.
void writeZel(const std::string& path, const std::string& file, std::span<const std::string> tracks) {
    writeFileAtomically(
        path, fmt::format(R"({{"zel": 1, "session": {{"sampleRate": {}, "tempoMap": [{{"bpm": 120.0, "tick": 0}}], )"
                          R"("poolFiles": [{{"name": "a", "path": "{}", "channelsHint": 1}}], "tracks": [{}]}}}})",
                          rate, file, joined(tracks, ", ")));
}

// A playlist of a written session plays each clip until the next one starts: of the clips of an interchange file that
// overlap, what a later one covers of an earlier one, and what the earlier one holds past the later one's end, is
// named, audio and MIDI, on every playlist. Clips that cross with a crossfade play both, and a muted clip plays
// nothing to lose.
TEST(PlayingClips, WhatASessionDoesNotPlayOfTheOverlappingClipsOfAZelIsNamed) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string file = test::writeWav(folder / "in/a.wav", {.frames = 2 * rate, .sampleRate = rate});
    const auto midi = [](const char* name, std::string_view mutedOnTop) {
        return fmt::format(
            R"({{"name": "{}", "kind": "MIDI", "format": "mono", "midiClips": [)"
            R"({{"name": "long", "positionTick": 0, "lengthTick": 3840000, "notes": [[2880000, 62, 480000, 96]]}},)"
            R"({{"name": "short", "positionTick": 960000, "lengthTick": 960000{}, "notes": [[0, 64, 480000, 96]]}}]}})",
            name, mutedOnTop);
    };
    const std::string longUnderShort = R"({"name": "long", "sourceFile": "a", "start": 0, "end": 96000},)"
                                       R"({"name": "short", "sourceFile": "a", "start": 24000, "end": 48000})";
    const std::string tracks[] = {
        zelAudioTrack("under", longUnderShort),
        zelAudioTrack("across", R"({"name": "first", "sourceFile": "a", "start": 0, "end": 48000},)"
                                R"({"name": "second", "sourceFile": "a", "start": 36000, "end": 96000})"),
        zelAudioTrack(
            "crossfaded",
            R"({"name": "first", "sourceFile": "a", "start": 0, "end": 48000, "fades": [{"direction": "crossfade",)"
            R"( "start": 38400, "duration": 9600}]}, {"name": "second", "sourceFile": "a", "start": 38400, "end": 96000})"),
        zelAudioTrack("silent", R"({"name": "long", "sourceFile": "a", "start": 0, "end": 96000, "muted": true},)"
                                R"({"name": "short", "sourceFile": "a", "start": 24000, "end": 48000})"),
        zelAudioTrack("takes", R"({"name": "main", "sourceFile": "a", "start": 0, "end": 96000})",
                      fmt::format(R"(, "playlists": [{{"name": "takes.1", "clips": [{}]}}])", longUnderShort)),
        midi("keys", ""),
        midi("quiet", R"(, "muted": true)"),
    };
    writeZel(folder / "in/overlaps.zel", file, tracks);
    const std::string session = folder / "out/overlaps.ptx";
    const ProcessResult result = test::runQuorvel({"--import-zel", folder / "in/overlaps.zel", session});
    ASSERT_TRUE(result.succeeded()) << result.errors;
    std::vector<std::string> named;
    for (const std::string_view line : split(result.output, '\n')) {
        if (line.find("[Hidden") != std::string_view::npos) named.emplace_back(line.substr(line.find('[')));
    }
    EXPECT_THAT(
        named,
        ElementsAre(
            "[Hidden audio] track 'under' / clip 'long' @ 00:00:00: 1.500s of the clip do not play from where "
            "'short' starts — a Pro Tools playlist plays a clip until the next one starts; move one of them to a "
            "track of its own",
            HasSubstr("track 'across' / clip 'first' @ 00:00:00: 0.250s of the clip do not play from where 'second'"),
            HasSubstr("track 'takes' / clip 'long' @ 00:00:00: 1.500s of the clip do not play from where 'short' "
                      "starts on the playlist 'takes.1'"),
            HasSubstr("[Hidden MIDI] track 'keys': 1 MIDI item lie wholly or partly under others — a Pro Tools "
                      "playlist plays one clip at a time, where REAPER plays them all, so what is covered does not "
                      "play; move them to tracks of their own in Reaper: 'long' @ 0.000s under 'short' @ 0.500s")));
    // What is named is what the session does not play.
    const Json facts = test::outsideFacts(session);
    EXPECT_THAT(clipsOf(facts, "under"), ElementsAre("0-24000 from 0", "24000-48000 from 0"));
    EXPECT_THAT(clipsOf(facts, "across"), ElementsAre("0-36000 from 0", "36000-96000 from 0"));
}

// A crossfade across a cut into a clip that starts its file there has nothing of that file to fade in from before the
// cut: it starts at the cut, named, and the clip plays its file where it did, in the session and in the project alike,
// rather than from the crossfade's start, all of it that much early.
TEST(PlayingClips, ACrossfadeOfAZelIntoAClipThatStartsItsFileAtTheCutMovesNoAudio) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string file = test::writeWav(folder / "in/a.wav", {.frames = 2 * rate, .sampleRate = rate});
    const std::string crossfade = R"("fades": [{"direction": "crossfade", "start": 43200, "duration": 9600}])";
    const std::string tracks[] = {
        zelAudioTrack("cut", fmt::format(R"({{"name": "A", "sourceFile": "a", "start": 0, "end": 48000, {0}}}, )"
                                         R"({{"name": "B", "sourceFile": "a", "start": 48000, "end": 96000, {0}}})",
                                         crossfade))};
    writeZel(folder / "in/cut.zel", file, tracks);
    const std::string line =
        "holds 43200, which lies before the file of the clip that the crossfade fades into "
        "starts; it is taken as 48000";
    const std::string session = folder / "out/cut.ptx", project = folder / "out/cut.rpp";
    for (const std::string& output : {session, project}) {
        const ProcessResult result = test::runQuorvel({"--import-zel", folder / "in/cut.zel", output});
        ASSERT_TRUE(result.succeeded()) << result.errors;
        EXPECT_THAT(result.output + result.errors, HasSubstr(line)) << output;
    }
    EXPECT_THAT(clipsOf(test::outsideFacts(session), "cut"),
                ElementsAre("0-48000 from 0", "48000-96000 from 0", "crossfade 4800 at 48000"));
    EXPECT_THAT(itemsOf(readProject(project), "cut"),
                ElementsAre("0-52800 from 0 fades 0 4800", "48000-96000 from 0 fades 4800 0"));
}

// Neither writer plays a clip at another rate or pitch, pans it, or keeps the takes beside the one that plays, and a
// project loops no section of a file: what a clip of an interchange file does that its writer does not carry is named
// on the way to either, also on a playlist that does not play and on a track that lists its playlists.
TEST(PlayingClips, WhatAClipOfAZelDoesThatItsWriterDoesNotCarryIsNamed) {
    const TemporaryDirectory folder;
    const std::string file = test::writeWav(folder / "in/a.wav", {.frames = 2 * rate, .sampleRate = rate});
    const std::string take = R"({"name": "other", "sourceFile": "a.wav", "start": 0, "end": 48000, "sourceIn": 100})";
    const std::string tracks[] = {
        zelAudioTrack("fast", R"({"name": "c", "sourceFile": "a", "start": 0, "end": 48000, "playRate": 2.0})"),
        zelAudioTrack("high", R"({"name": "c", "sourceFile": "a", "start": 0, "end": 48000, "pitchSemis": 3.0})"),
        zelAudioTrack("panned", R"({"name": "c", "sourceFile": "a", "start": 0, "end": 48000, "clipPan": 0.5})"),
        zelAudioTrack("takes",
                      fmt::format(R"({{"name": "c", "sourceFile": "a", "start": 0, "end": 48000, "takeIndex": 0, )"
                                  R"("takes": [{}]}})",
                                  take),
                      R"(, "playlists": [{"name": "takes.Alt", "clips": [{"sourceFile": "a", "end": 48000}]}])"),
        zelAudioTrack("slow", R"({"name": "c", "sourceFile": "a", "start": 0, "end": 48000})",
                      R"(, "playlists": [{"name": "slow.Alt", "clips": [{"sourceFile": "a", "end": 48000, )"
                      R"("playRate": 0.5}]}])"),
        zelAudioTrack("section", R"({"name": "c", "sourceFile": "a", "start": 0, "end": 96000, "loop": true, )"
                                 R"("loopSection": {"start": 0, "length": 24000}})"),
    };
    writeZel(folder / "in/settings.zel", file, tracks);
    const struct Case {
        std::string output;
        std::string into;
        bool loopsSections;
    } cases[] = {{folder / "out/settings.ptx", "the Pro Tools session", true},
                 {folder / "out/settings.rpp", "the REAPER project", false}};
    for (const Case& test : cases) {
        const ProcessResult result = test::runQuorvel({"--import-zel", folder / "in/settings.zel", test.output});
        ASSERT_TRUE(result.succeeded()) << result.errors;
        const auto named = [&](const char* track, const char* what) {
            return HasSubstr(fmt::format("'{}': not carried into {}: {}", track, test.into, what));
        };
        EXPECT_THAT(result.output,
                    AllOf(named("fast", "play rates"), named("high", "pitch shifts"), named("panned", "clip pans"),
                          named("takes", "takes"), named("slow", "play rates")))
            << test.output;
        if (test.loopsSections) {
            EXPECT_THAT(result.output, Not(HasSubstr("'section': not carried"))) << test.output;
        } else {
            EXPECT_THAT(result.output, named("section", "loops of a section of a file")) << test.output;
        }
    }
}

}  // namespace
}  // namespace quorvel
