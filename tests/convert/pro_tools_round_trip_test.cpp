/*
 * Checks that music keeps playing the same after a trip between REAPER projects and Pro Tools
 * sessions, in both directions. Synthetic projects come from a small text builder whose WAV files
 * hold constant values, so the values read back tell which file and channel an item plays. Their
 * items are rounded to samples and compared as ordered sets, while the clips of real sessions are
 * matched by source and alignment, with some leeway at their edges. Two tests convert nothing and
 * run the plug-in report on sessions built in memory. Tests on corpus files are skipped where
 * there is no corpus, and checks by outside readers run only where those are present.
 */
#include <fmt/core.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/read/import.hpp"
#include "rpp/read/media_path.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/stand_ins.hpp"
#include "testing/wav_files.hpp"
#include "written_session.hpp"

namespace quorvel {
namespace {

using namespace ::testing;
using test::WavSpec;
using test::writeSession;

constexpr int64_t sampleRate = 48000;

// Rounds to the nearest sample instead of cutting off, so a time that floating point puts a hair
// below its sample still lands on it: 0.0099999999 s gives 480, not 479.
int64_t samples(double seconds) { return std::llround(seconds * sampleRate); }

/// What a listener would notice of an item: where it plays, what it plays and how.
struct Heard {
    std::string track;
    // Held in samples rather than seconds, so that two readings of the same place compare equal
    // without a tolerance.
    int64_t position, length;
    std::vector<int32_t> channels;  ///< The value of each channel that it plays; each test file holds constants.
    int64_t fadeIn, fadeOut;
    double volume;
    bool muted;

    // Gives `std::set` and `set_difference` their order, and counts every field: a new field at
    // once becomes part of what a round trip must keep.
    auto operator<=>(const Heard&) const = default;
};

// Reads the values from the file on disk, so a wrong path shows up as wrong values even where the
// name looks right. A channel mode that picks one side of a file with too few channels throws from
// `at` instead of comparing something else.
std::vector<int32_t> playedChannels(const rpp::read::RPPItem& item, const std::string& projectFolder) {
    const auto values = test::readChannelValues(rpp::read::resolveMediaPath(item.file, projectFolder));
    constexpr int64_t leftOnly = 3;
    constexpr int64_t rightOnly = 4;
    if (item.channelMode == leftOnly) return {values.at(0)};
    if (item.channelMode == rightOnly) return {values.at(1)};
    return values;
}

// Being a set, the result holds items that agree in every field only once, so a count of it is a
// count of items only while a test keeps them all different.
std::set<Heard> heardItems(const std::string& path) {
    std::set<Heard> heard;
    for (const rpp::read::RPPTrack& track : readProject(path).tracks) {
        for (const rpp::read::RPPItem& item : track.items) {
            // The media path is resolved against the folder of the project being read, since the
            // source project and the returned one lie in different folders. Volume is rounded to
            // three decimals, which lets a small conversion error pass: 0.70004 counts as 0.7.
            heard.insert({track.name.str(), samples(item.position), samples(item.length),
                          playedChannels(item, folderOf(path)), samples(item.fadeIn.length),
                          samples(item.fadeOut.length), std::round(item.volume * 1000) / 1000, item.muted});
        }
    }
    return heard;
}

/// A REAPER project whose media the test writes, each file with values of its own.
class TestProject {
public:
    explicit TestProject(std::string folder) : folder_(std::move(folder)) {}

    /// Writes the file; `path` counts from the project's folder.
    void addFile(const std::string& path, int channels, int64_t frames = sampleRate) {
        std::vector<int32_t> values;
        // The counter runs on across files, so no two channels of a project share a value. After a
        // mono file with 1000, a stereo file gets 2000 and 3000.
        for (int channel = 0; channel < channels; ++channel) values.push_back(++lastValue_ * 1000);
        test::writeWav(folder_ + "/" + path, {.channelValues = values, .frames = frames});
    }

    // Leaves the track's block open: the items added next belong to it until `endTrack` closes it,
    // which must happen before the next track or `save`.
    void addTrack(const std::string& name, int channels) {
        text_ += fmt::format("  <TRACK\n    NAME \"{}\"\n    NCHAN {}\n", name, channels);
        tracks_.push_back(name);
    }

    struct Item {
        std::string file;
        double position, length;
        // An offset plus the length should stay within the file, which by default lasts one
        // second.
        double offset = 0, fadeIn = 0, fadeOut = 0, volume = 1;
        bool muted = false;
        int channelMode = 0;
    };
    void addItem(const Item& item) {
        text_ += fmt::format(
            "    <ITEM\n      POSITION {}\n      LENGTH {}\n      FADEIN 1 {} 0 1 0 0 0\n      FADEOUT 1 {} 0 1 0 0 0\n"
            "      MUTE {} 0\n      VOLPAN {} 0 1 -1\n      SOFFS {}\n      CHANMODE {}\n"
            "      <SOURCE WAVE\n        FILE \"{}\"\n      >\n    >\n",
            item.position, item.length, item.fadeIn, item.fadeOut, int{item.muted}, item.volume, item.offset,
            item.channelMode, item.file);
    }
    void endTrack() { text_ += "  >\n"; }

    // Wraps the tracks gathered so far in a project header and its closing line. The media files
    // are already on disk by then, as `addFile` writes them at once.
    std::string save() const {
        const std::string path = folder_ + "/project.rpp";
        writeFileAtomically(path, fmt::format("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE {} 0 "
                                              "0\n  TEMPO 120 4 4\n{}>\n",
                                              sampleRate, text_));
        return path;
    }

private:
    std::string folder_;
    std::string text_;
    std::vector<std::string> tracks_;
    // The last value handed out, before it is multiplied by 1000; it must never be reset within a
    // project, or two files would sound alike.
    int32_t lastValue_ = 0;
};

// Builds 12 items by hand and 300 in a loop, all different from each other. Adding or removing one
// changes the count that the round trip test expects.
std::string mixedMediaProject(const std::string& folder) {
    TestProject project(folder);
    project.addFile("media/mono.wav", 1);
    project.addFile("media/stereo.wav", 2);
    // A stereo file beside two mono files that bear its name with a channel suffix. Their values
    // are 4000 and 5000, 6000, and 7000, so taking one for another changes what is heard.
    project.addFile("media/Drums.wav", 2);
    project.addFile("media/Drums.L.wav", 1);
    project.addFile("media/Drums.R.wav", 1);
    project.addFile("media/quad.wav", 4);
    project.addFile("media/surround.wav", 6);
    // Two files with the same name in different folders, with the values 18000 and 19000, show
    // whether a conversion tells files apart by more than their last path component.
    project.addFile("media/a/take.wav", 1);
    project.addFile("media/b/take.wav", 1);

    const auto track = [&](const std::string& name, int channels, const std::vector<TestProject::Item>& items) {
        project.addTrack(name, channels);
        for (const auto& item : items) project.addItem(item);
        project.endTrack();
    };
    track("Mono", 2,
          {{.file = "media/mono.wav",
            .position = 1,
            .length = 0.5,
            .offset = 0.1,
            .fadeIn = 0.01,
            .fadeOut = 0.02,
            .volume = 0.5},
           {.file = "media/mono.wav", .position = 2, .length = 0.25, .muted = true}});
    track("Stereo", 2,
          {{.file = "media/stereo.wav",
            .position = 1,
            .length = 0.5,
            .offset = 0.2,
            .fadeIn = 0.05,
            .fadeOut = 0.05,
            .volume = 2}});
    // This track and the next play one side each of the same stereo file, so they must come back
    // as the single values 2000 and 3000.
    track("Left", 2, {{.file = "media/stereo.wav", .position = 3, .length = 0.5, .channelMode = 3}});
    track("Right", 2, {{.file = "media/stereo.wav", .position = 4, .length = 0.5, .channelMode = 4}});
    track("Drums", 2, {{.file = "media/Drums.wav", .position = 0.5, .length = 0.5}});
    track("Drums L", 2, {{.file = "media/Drums.L.wav", .position = 0.5, .length = 0.5}});
    track("Drums R", 2, {{.file = "media/Drums.R.wav", .position = 0.5, .length = 0.5}});
    track("Quad", 4,
          {{.file = "media/quad.wav", .position = 1.5, .length = 0.5, .offset = 0.1, .fadeIn = 0.1, .fadeOut = 0.1}});
    track("Surround", 6,
          {{.file = "media/surround.wav",
            .position = 1.5,
            .length = 0.5,
            .fadeIn = 0.02,
            .fadeOut = 0.2,
            .volume = 0.7}});
    track("Take A", 2, {{.file = "media/a/take.wav", .position = 1, .length = 0.5}});
    track("Take B", 2, {{.file = "media/b/take.wav", .position = 1.25, .length = 0.5}});

    project.addTrack("Many", 2);
    for (int i = 0; i < 300; ++i) {
        const std::string file = fmt::format("media/many/{:03}.wav", i);
        project.addFile(file, 1, sampleRate / 10);
        // Each file lasts 0.1 s and its item plays from 0.01 s to 0.06 s, so it never runs out.
        // Items start 4800 samples apart and last 2400, which leaves a gap between neighbours.
        project.addItem({.file = file, .position = i * 0.1, .length = 0.05, .offset = 0.01});
    }
    project.endTrack();
    return project.save();
}

std::string writeProject(const std::string& input, const std::string& output,
                         const std::optional<std::string>& audioDir = {}) {
    createDirectories(folderOf(output));
    convertPTXToRPP({.input = input, .output = output, .audioDir = audioDir});
    return output;
}

TEST(ProToolsRoundTrip, EveryItemPlaysTheSameAudioAtTheSameSample) {
    const TemporaryDirectory folder;
    const LogCapture quiet;
    const std::string project = mixedMediaProject(folder / "source");
    const auto before = heardItems(project);
    // Guards the comparison below: had the reader dropped items, or had two fallen together in the
    // set, a round trip could seem complete while checking less.
    ASSERT_EQ(before.size(), 312);

    for (const bool standalone : {true, false}) {
        const std::string run = folder / (standalone ? "standalone" : "linked");
        const std::string session = writeSession(project, run + "/session/Mix.ptx", standalone);
        // A standalone session has a copy of its media beside it, while a linked one has none
        // there. The same line checks both cases.
        EXPECT_EQ(fileExists(run + "/session/Audio Files/mono.wav"), standalone);
        const auto after = heardItems(writeProject(session, run + "/back/Mix.rpp"));

        std::vector<Heard> lost;
        // Needs both ranges sorted by the same order, which the sets provide. It finds only what
        // is missing from `after`; the size check below catches items that were added.
        std::ranges::set_difference(before, after, std::back_inserter(lost));
        EXPECT_THAT(lost, IsEmpty()) << (standalone ? "standalone" : "linked");
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST(ProToolsSession, GoesIntoAFolderThatDoesNotExistYet) {
    const TemporaryDirectory folder;
    const LogCapture quiet;
    TestProject project(folder / "source");
    project.addFile("mono.wav", 1);
    project.addTrack("Vox", 1);
    project.addItem({.file = "mono.wav", .position = 1, .length = 0.5});
    project.endTrack();
    // Nothing here creates the folder "new", so writing the session has to do it.
    const std::string session = writeSession(project.save(), folder / "new/Mix.ptx", false);
    const auto tracks = ptx::read::importPTXSession(session).tracks;
    const auto vox = std::ranges::find(tracks, "Vox", &ZelTrack::name);
    // Stops the test if the track is missing, because the next check reads through the iterator.
    ASSERT_NE(vox, tracks.end());
    EXPECT_EQ(vox->clips.size(), 1);
    EXPECT_FALSE(isDirectory(folder / "new/Audio Files"));
}

TEST(ProToolsSession, TheReportNamesThePlugInsThatStayBehind) {
    ZelSession session;
    // The second track has no inserts and must not be reported, so the exact list below holds one
    // entry for "Drums" and one for the master.
    session.tracks = {{.extras = ZelTrackExtras{.inserts = {{.name = "EQ"}, {.name = "Comp"}}}}, {}};
    session.tracks[0].name = "Drums";
    session.tracks[1].name = "Bass";
    session.masterInserts = {{.name = "Limiter"}};
    RPPPreflightReport report;
    reportPluginsLeftBehind(session, report);
    const auto descriptions = mapped(report.entries, [](const auto& entry) { return entry.description(); });
    EXPECT_THAT(descriptions,
                ElementsAre(HasSubstr("'Drums': 2 plug-ins not carried — a written Pro Tools session "
                                      "holds none: EQ, Comp"),
                            AllOf(Not(HasSubstr("track")), HasSubstr("1 plug-in "), HasSubstr("Limiter"))));
}

// A track made beside another to hold its audio keeps its plug-ins, which are named once, at the track it came from;
// a track of the user's own that only bears such a name is named as any other.
TEST(ProToolsSession, TheReportNamesThePlugInsOfATrackMadeBesideAnotherOnce) {
    ZelSession session;
    session.tracks.resize(3);
    for (ZelTrack& track : session.tracks) track.extras.edit().inserts = {{.name = "Shelf"}};
    session.tracks[0].name = "Keys";
    session.tracks[1].name = "Keys_Audio";
    // This field, not the name, marks the track as made beside another. The third track has a
    // similar name but leaves the field unset, so it is reported.
    session.tracks[1].extras.edit().besideTrack = "Keys";
    session.tracks[2].name = "Keys_Audio 2";
    RPPPreflightReport report;
    reportPluginsLeftBehind(session, report);
    EXPECT_THAT(mapped(report.entries, [](const auto& entry) { return entry.description(); }),
                ElementsAre(HasSubstr("'Keys': 1 plug-in "), HasSubstr("'Keys_Audio 2': 1 plug-in ")));
}

/// What a clip plays: the file and channel, and which of the file's samples lies at timeline sample 0.
struct ClipSource {
    // These four fields together are the key by which a clip is found again after the round trip,
    // so all of them have to match exactly.
    std::string track;
    std::string file;
    int64_t channel;
    // Stays the same when a clip is trimmed or split: one that starts at 48000 with source sample
    // 4800 has -43200, and cutting 100 samples off its front raises both numbers and keeps the
    // difference.
    int64_t alignment;

    auto operator<=>(const ClipSource&) const = default;
};

/// A file of one channel whose name ends in a channel's suffix counts as that channel of the file without it.
std::pair<std::string, int64_t> sourceChannel(std::string file, int64_t channel) {
    file = file.substr(0, file.rfind('.'));
    for (const auto& [suffix, index] :
         std::initializer_list<std::pair<std::string_view, int64_t>>{{".L", 0}, {".R", 1}}) {
        if (file.ends_with(suffix)) return {file.substr(0, file.size() - suffix.size()), index};
    }
    return {file, channel};
}

std::map<ClipSource, std::vector<std::pair<int64_t, int64_t>>> clipSpans(const ZelSession& session) {
    std::map<ClipSource, std::vector<std::pair<int64_t, int64_t>>> spans;
    for (const ZelTrack& track : session.tracks) {
        for (const ZelNestedClip& clip : track.clips) {
            // A clip without a source file is kept under an empty name, so it is still compared by
            // track and alignment.
            const auto [file, channel] = sourceChannel(clip.sourceFile.value_or(""), clip.chanSourceStart.value_or(0));
            // Clips that share a key, such as the pieces of one recording cut in place, gather in
            // one list of spans.
            spans[{track.name.str(), file, channel, clip.sourceIn - clip.start}].emplace_back(clip.start, clip.end);
        }
    }
    return spans;
}

// Bar 1 of this song lies 0.637 s in, and its meter changes at bars 45 and 46.
TEST(ProToolsRoundTrip, ASongWhoseBarOneIsNotAtTheStartKeepsItsMeterWhereItPlays) {
    SKIP_WITHOUT_CORPUS();
    const std::string path = test::corpusPath("ptx/v2020.9-song.ptx");
    const ZelSession original = ptx::read::importPTXSession(path);
    ASSERT_EQ(original.tickOriginSample, 30573);
    const TemporaryDirectory folder;
    const LogCapture quiet;
    // Needed here because this test calls the converter directly to get at its warnings, and so
    // goes without the folder that `writeProject` would make.
    createDirectories(folder / "rpp");
    const std::string project = folder / "rpp/Song.rpp";
    const RPPResult result = convertPTXToRPP({.input = path, .output = project});

    std::vector<double> meterTimes;
    for (const rpp::read::RPPTempoPoint& point : readProject(project).tempoPoints) {
        // Points with a numerator of 0 carry no meter and are left out, so only bar 1 and the two
        // meter changes remain.
        if (point.numerator > 0) meterTimes.push_back(point.time);
    }
    EXPECT_THAT(meterTimes, ElementsAre(DoubleNear(0.637, 5e-4), DoubleNear(75.371, 5e-4), DoubleNear(76.645, 5e-4)));
    EXPECT_THAT(joined(result.warnings, "\n"), HasSubstr("bar 45 at 75.371 s is REAPER's bar 46"));

    const std::string session = writeSession(project, folder / "ptx/Song.ptx", false);
    const ZelSession back = ptx::read::importPTXSession(session);
    EXPECT_EQ(back.tickOriginSample, original.tickOriginSample);
    EXPECT_EQ(back.meterMap, original.meterMap);
    // Lists the starts in session order, so the comparison also fails if MIDI tracks or clips
    // change places.
    const auto midiStarts = [](const ZelSession& each) {
        std::vector<std::pair<std::string, int64_t>> starts;
        for (const ZelTrack& track : each.tracks) {
            if (!track.kind.holdsMIDI()) continue;
            for (const ZelNestedClip& clip : track.clips) starts.emplace_back(track.name, clip.start);
        }
        return starts;
    };
    EXPECT_EQ(midiStarts(back), midiStarts(original));
    if (test::haveOutsideReaders()) {
        EXPECT_EQ(test::outsideFacts(session).at("timeline").at("tickOriginSamples"), 30573);
    }
}

// A clip keeps its source, channel and alignment, and still plays at its middle; the edges of a crossfade may move
// within it.
TEST(ProToolsRoundTrip, RealSessionsKeepTheirClipsThroughAREAPERProject) {
    SKIP_WITHOUT_CORPUS();
    const LogCapture quiet;
    // Lives outside the loop because the written sessions are inspected together at the end, after
    // each pass's own folder has gone out of scope.
    const TemporaryDirectory sessions;
    std::vector<std::string> written;
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const TemporaryDirectory folder;
        const ZelSession original = ptx::read::importPTXSession(path);
        // Must come before the conversion, which is given this folder as the place of the audio.
        test::writeFullLengthStandIns(original, folder / "media");
        const std::string project = writeProject(path, folder / "rpp/Back.rpp", folder / "media");
        const std::string session = writeSession(project, sessions / fileStem(lastPathComponent(path)) + ".ptx", false);
        written.push_back(session);
        const auto after = clipSpans(ptx::read::importPTXSession(session));

        for (const auto& [source, spans] : clipSpans(original)) {
            // An aux track that holds clips in REAPER hands them to an audio track beside it.
            ClipSource besideAux = source;
            besideAux.track += "_Audio";
            for (const auto& [start, end] : spans) {
                // The middle is compared because a crossfade may move the edges: a clip at
                // 1000-2000 is looked for at 1500, and still counts as kept if it comes back as
                // 1100-1900.
                const int64_t middle = start + (end - start) / 2;
                const auto plays = [&](const ClipSource& where) {
                    const auto* found = findValue(after, where);
                    return found && std::ranges::any_of(*found, [&](const auto& span) {
                               // The end of a span is exclusive. An empty span is treated as one
                               // sample long, so a clip at 500-500, whose middle is 500, can still
                               // be found.
                               return span.first <= middle && middle < std::max(span.second, span.first + 1);
                           });
                };
                const bool isHeard = plays(source) || plays(besideAux);
                EXPECT_TRUE(isHeard) << lastPathComponent(path) << ": " << source.track << " " << source.file << "."
                                     << source.channel << " " << start << "-" << end;
            }
        }
    }
    if (test::haveOutsideReaders()) {
        EXPECT_THAT(test::ptxInspectFaults(written), IsEmpty());
    }
}

}  // namespace
}  // namespace quorvel
