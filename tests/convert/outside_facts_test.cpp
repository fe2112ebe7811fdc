#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "model/bridge.hpp"
#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

// What the reader written apart from ours makes of the sessions converted from REAPER projects: each track's kind,
// output, sends, volume and pan are those of the spec that the session was written from.

namespace quorvel {
namespace {

using namespace ::testing;
using test::firstValue;
using test::isKnownElsewhere;

struct Converted {
    PTXSessionSpec spec;
    Json facts;
    std::vector<std::string> faults;
};

Converted convert(const std::string& project, const std::string& session) {
    const LogCapture quiet;
    const PTXJob job{.input = project, .output = session};
    RPPPreflightReport report;
    Converted converted{mapProject(readProject(project), job, report), nullptr, {}};
    writePTXFromSpec(converted.spec, job, report);
    converted.facts = test::outsideFacts(session);
    converted.faults = test::ptxInspectFaults(session);
    std::erase_if(converted.faults, isKnownElsewhere);
    return converted;
}

std::string kindName(const ZelTrackKind& kind) {
    switch (kind.which()) {
        case ZelTrackKind::aux:
        case ZelTrackKind::routingFolder: return "Aux";
        case ZelTrackKind::midi: return "MIDI";
        case ZelTrackKind::instrument: return "Instrument";
        case ZelTrackKind::video: return "Video";
        default: return "Audio";
    }
}

std::optional<double> firstValue(const SpecLane& lane, double scale = 1) {
    if (!lane || lane->empty()) return std::nullopt;
    return static_cast<double>(lane->front().raw) / scale;
}

/// What the spec gives a track, in the terms of ptx-facts.
std::string describeSpec(const PTXSessionSpec& spec, const PTXTrackSpec& track) {
    std::string text = kindName(track.type);
    if (track.type == ZelTrackKind::midi || track.type == ZelTrackKind::video) return text;
    const auto isBus = [&](const auto& name) {
        return std::ranges::any_of(spec.buses, [&](const PTXBusSpec& bus) {
            return name == bus.name ||
                   std::ranges::any_of(bus.subPaths, [&](const auto& sub) { return name == sub.name; });
        });
    };
    const bool isPath = isBus(track.commonExtras->output) ||
                        (track.commonExtras->output == "CR" && !spec.removeControlRoom) ||
                        std::ranges::any_of(spec.hardwareBuses,
                                            [&](const auto& bus) { return track.commonExtras->output == bus.name; });
    // An output that is not a path of the session stays on the control room.
    text += " > " + (isPath ? *track.commonExtras->output : track.commonExtras->output ? "CR" : "none");
    for (const auto& [slot, send] : track.sends) {
        if (isBus(send.bus)) text += " + " + send.bus;
    }
    text += fmt::format(" at {:.1f}", firstValue(track.volume, 10).value_or(0));
    if (track.format == "mono" || track.format == "stereo") {
        const double left = track.format == "mono" ? 0 : -100;
        text += fmt::format(" pan {}", track.commonExtras->panStaticL ? double(*track.commonExtras->panStaticL)
                                                                      : firstValue(track.pan).value_or(left));
    }
    return text;
}

std::string describeFacts(const Json& track) {
    std::string text = track.at("kind").get<std::string>();
    if (text == "MIDI" || text == "Video") return text;
    text += " > " + (track.at("output").is_null() ? std::string("none") : track.at("output").get<std::string>());
    for (const Json& send : track.at("sends")) text += " + " + send.at("bus").get<std::string>();
    text += fmt::format(" at {:.1f}", firstValue(track.at("volume")).value_or(0));
    if (const int code = track.at("formatCode").get<int>(); code <= 1) {
        text += fmt::format(" pan {}", firstValue(track.at("pan")).value_or(0));
    }
    return text;
}

void expectFactsOfSpec(const Converted& converted, std::string_view what) {
    ASSERT_FALSE(converted.facts.is_null()) << what;
    EXPECT_THAT(converted.faults, IsEmpty()) << what;
    const Json& tracks = converted.facts.at("mixer").at("tracks");
    std::vector<std::string> written;
    std::vector<std::string> read;
    for (size_t i = 0; i < converted.spec.tracks.size(); ++i) {
        const PTXTrackSpec& track = converted.spec.tracks[i];
        written.push_back(track.name + ": " + describeSpec(converted.spec, track));
        read.push_back(i < tracks.size() ? track.name + ": " + describeFacts(tracks.at(i)) : "");
    }
    EXPECT_EQ(read, written) << what;
}

TEST(OutsideFacts, ATrackHeardThroughTwoReceivesHasNoOutputOfItsOwn) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const std::string project = folder / "project.rpp";
    writeFileAtomically(project, std::string_view(R"rpp(<REAPER_PROJECT 0.1 "7.0/linux-x86_64" 1700000000
  SAMPLERATE 48000 0 0
  <TRACK
    NAME Dry
    MAINSEND 0 0
  >
  <TRACK
    NAME Keys
    MAINSEND 0 0
    VOLPAN 0.5 0 -1 -1 1
    <FXCHAIN
      <VST "VSTi: ReaSynth (Cockos)" reasynth.dll 0 "" 1919251321
        AAAA
      >
    >
    <ITEM
      LENGTH 2
      <SOURCE MIDI
        E 0 90 3c 60
        E 480 80 3c 00
      >
    >
  >
  <TRACK
    NAME Verb
    AUXRECV 0 0 1 0 0 0 0 0 0
    AUXRECV 1 0 0.5 0 0 0 0 0 0
  >
  <TRACK
    NAME Delay
    AUXRECV 0 0 0.25 0 0 0 0 0 0
    AUXRECV 1 0 1 0 0 0 0 0 0
  >
>
)rpp"));
    const Converted converted = convert(project, folder / "session/Mix.ptx");
    expectFactsOfSpec(converted, "project");
    const Json& tracks = converted.facts.at("mixer").at("tracks");
    for (const int dry : {1, 2}) {
        EXPECT_TRUE(tracks.at(dry).at("output").is_null()) << tracks.at(dry).at("name");
        EXPECT_EQ(tracks.at(dry).at("sends").size(), 2U) << tracks.at(dry).at("name");
    }
    EXPECT_EQ(tracks.at(2).at("kind"), "Instrument");
}

TEST(OutsideFacts, CorpusProjectsReadAsTheSpecTheyWereWrittenFrom) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string& project : test::corpusFiles("rpp", "rpp")) {
        const TemporaryDirectory folder;
        expectFactsOfSpec(convert(project, folder / "Mix.ptx"), lastPathComponent(project));
    }
}

TEST(OutsideFacts, CorpusSessionsReadAsTheSpecTheyWereWrittenFromAfterAREAPERProject) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string& session : test::corpusFiles("ptx", "ptx")) {
        const TemporaryDirectory folder;
        const std::string project = folder / "rpp/Back.rpp";
        {
            const LogCapture quiet;
            createDirectories(folderOf(project));
            convertPTXToRPP({.input = session, .output = project});
        }
        expectFactsOfSpec(convert(project, folder / "ptx/Again.ptx"), lastPathComponent(session));
    }
}

// Through the program's own file, a real session's instruments keep their kind and their mix.
TEST(OutsideFacts, InstrumentsOfARealSessionComeBackThroughAZelFile) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const std::string original = test::corpusPath("ptx/v2020.9-song.ptx");
    const TemporaryDirectory folder;
    const std::string session = folder / "Again.ptx";
    {
        const LogCapture quiet;
        auto [hub, audioDir] =
            ZelSerialization::decode(ZelSerialization::encode(ptx::read::importPTXSession(original)));
        const PTXJob job{.input = original, .output = session};
        RPPPreflightReport report;
        writePTXFromSpec(makePTXSessionSpec(inPooledForm(std::move(hub), audioDir)), job, report);
    }
    std::vector<std::string> faults = test::ptxInspectFaults(session);
    std::erase_if(faults, isKnownElsewhere);
    EXPECT_THAT(faults, IsEmpty());

    const auto instruments = [](const Json& facts) {
        std::vector<std::string> found;
        for (const Json& track : facts.at("mixer").at("tracks")) {
            if (track.at("kind") != "Instrument") continue;
            found.push_back(fmt::format("{} at {} pan {}/{}, muted {}", track.at("name").get<std::string>(),
                                        track.at("volume").dump(), track.at("pan").dump(), track.at("panR").dump(),
                                        track.at("mute").dump()));
        }
        return found;
    };
    const Json expected = parseJson(readTextFile(test::corpusPath("ptx/v2020.9-song.expected.json")));
    const Json written = test::outsideFacts(session);
    ASSERT_FALSE(written.is_null());
    EXPECT_THAT(instruments(written), SizeIs(14));
    EXPECT_EQ(instruments(written), instruments(expected));
}

// The channels of a Pro Tools clip that lie apart, out of order or on some of its track's channels only are played as
// the session played them once its channels are folded into one clip, as they are on the way from a `.zel` file.
TEST(OutsideFacts, FoldedChannelsPlayWhereTheSessionPlayedThem) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "sources/six.wav", {.channelValues = {1, 2, 3, 4, 5, 6}});
    test::writeWav(folder / "sources/pair.wav", {.channelValues = {1, 2}});
    using Lanes = std::vector<std::pair<int64_t, int64_t>>;  // each clip's channel of the track and of its file
    const std::tuple<const char*, const char*, const char*, Lanes> cases[] = {
        {"left and right of a film-order file", "stereo", "six.wav", {{0, 0}, {1, 2}}},
        {"a pair backwards", "stereo", "six.wav", {{0, 3}, {1, 2}}},
        {"a pair swapped", "stereo", "pair.wav", {{0, 1}, {1, 0}}},
        {"the right side only", "stereo", "pair.wav", {{1, 1}}},
        {"the front pair only", "5.1", "six.wav", {{0, 0}, {2, 2}}},
        {"reordered", "5.1", "six.wav", {{0, 0}, {1, 2}, {2, 1}, {3, 4}, {4, 5}, {5, 3}}},
        {"in order", "5.1", "six.wav", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"a neighbouring pair", "stereo", "six.wav", {{0, 2}, {1, 3}}},
    };
    ZelSession session{.sampleRate = 48000};
    for (const char* file : {"six.wav", "pair.wav"}) {
        session.poolFiles.push_back({.path = folder / ("sources/" + std::string(file)), .name = file});
    }
    for (const auto& [name, format, file, lanes] : cases) {
        ZelTrack& track = session.tracks.emplace_back(ZelTrack{.fromOrderedTracks = true, .kind = ZelTrackKind::audio});
        track.name = name;
        track.format = format;
        for (const auto& [lane, channel] : lanes) {
            track.clips.push_back(
                {.sourceFile = file, .end = 4800, .chanTargetLane = lane, .chanSourceStart = channel});
        }
    }
    const std::string written = folder / "Folded.ptx";
    {
        const LogCapture quiet;
        const PTXJob job{.output = written};
        RPPPreflightReport report;
        writePTXFromSpec(makePTXSessionSpec(inPooledForm(session, folder / "sources")), job, report);
    }
    const Json facts = test::outsideFacts(written);
    ASSERT_FALSE(facts.is_null());
    for (const auto& [name, format, file, lanes] : cases) {
        const auto track = std::ranges::find(facts.at("timeline").at("tracks"), Json(name),
                                             [](const Json& found) { return found.at("name"); });
        ASSERT_NE(track, facts.at("timeline").at("tracks").end()) << name;
        Lanes played;
        for (const Json& clip : track->at("clips")) played.emplace_back(clip.at("channel"), clip.at("sourceChannel"));
        EXPECT_EQ(played, lanes) << name;
    }
}

}  // namespace
}  // namespace quorvel
