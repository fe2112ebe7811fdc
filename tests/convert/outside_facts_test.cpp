/*
 * Sessions are written to a temporary folder, read back by outside tools as JSON facts, and
 * compared with what went into them. The mixer tests put the spec and the facts into the same line
 * of text per track, so that a mismatch shows as two differing strings. The clip tests build a
 * session in memory and compare what plays on a track as a list of Lane values. The last two tests
 * also go through `.zel` files and back to `.rpp`, and compare pans and fade bends as numbers.
 * Without the outside readers the tests skip, so a run without them says nothing about the
 * conversion.
 */
#include "convert/interchange.hpp"
#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "model/bridge.hpp"
#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptx/read/import.hpp"
#include "rpp/read/project.hpp"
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

// Both sides of a comparison: what the writer was given and what was read from the file it wrote.
// Since the spec comes after the mapping, comparing the two covers the writing; the mapping is
// covered where a test also states values of its own, as the one with two receives does.
struct Converted {
    PTXSessionSpec spec;
    Json facts;
    std::vector<std::string> faults;
};

// The order matters: the spec is mapped first, the session is written from it, and only then can
// the outside tools open the file. The log stays captured until the return. Faults that
// isKnownElsewhere accepts are dropped, so any that remain count as failures.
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

// Routing folders are expected to read as aux tracks, so both give one name. A kind without a case
// here is expected as "Audio".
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

// The spec's counterpart of test::firstValue, which reads the facts. A lane that is absent and one
// without points both give nothing, so the caller picks the default. Only the first point is
// compared, divided by the scale: a raw -65 at scale 10 is -6.5.
std::optional<double> firstValue(const SpecLane& lane, double scale = 1) {
    if (!lane || lane->empty()) return std::nullopt;
    return static_cast<double>(lane->front().raw) / scale;
}

/// What the spec gives a track, in the terms of ptx-facts.
std::string describeSpec(const PTXSessionSpec& spec, const PTXTrackSpec& track) {
    // The text must match that of describeFacts piece by piece: kind, output, sends, volume, pan.
    // MIDI and video tracks end after the kind on both sides, before any mixer field is looked at.
    std::string text = kindName(track.type);
    if (track.type == ZelTrackKind::midi || track.type == ZelTrackKind::video) return text;
    // Takes an output, which may be empty, as well as a send's bus name; an empty optional equals
    // no name. Sub-paths count like the buses they belong to.
    const auto isBus = [&](const auto& name) {
        return std::ranges::any_of(spec.buses, [&](const PTXBusSpec& bus) {
            return name == bus.name ||
                   std::ranges::any_of(bus.subPaths, [&](const auto& sub) { return name == sub.name; });
        });
    };
    // True only where the output holds a name, since an empty one matches none of the three tests.
    // The dereference below relies on that.
    const bool isPath = isBus(track.commonExtras->output) ||
                        (track.commonExtras->output == "CR" && !spec.removeControlRoom) ||
                        std::ranges::any_of(spec.hardwareBuses,
                                            [&](const auto& bus) { return track.commonExtras->output == bus.name; });
    // An output that is not a path of the session stays on the control room.
    text += " > " + (isPath ? *track.commonExtras->output : track.commonExtras->output ? "CR" : "none");
    // A send to a bus that the spec does not define is not expected in the session. The rest are
    // listed in the order of the track's sends, and the facts must give them in that order too.
    for (const auto& [slot, send] : track.sends) {
        if (isBus(send.bus)) text += " + " + send.bus;
    }
    // The spec holds volume in tenths, so a raw -120 reads "at -12.0". A track without a point
    // counts as 0, here and in describeFacts, and both sides round to one decimal.
    text += fmt::format(" at {:.1f}", firstValue(track.volume, 10).value_or(0));
    // Pan is compared on mono and stereo tracks only. Without any pan in the spec, a mono track is
    // expected in the centre, at 0, and a stereo track's left channel fully left, at -100.
    if (track.format == "mono" || track.format == "stereo") {
        const double left = track.format == "mono" ? 0 : -100;
        // A static pan takes precedence over the first point of the pan lane; the default comes
        // last.
        text += fmt::format(" pan {}", track.commonExtras->panStaticL ? double(*track.commonExtras->panStaticL)
                                                                      : firstValue(track.pan).value_or(left));
    }
    return text;
}

// The mirror of describeSpec: a change to the wording, order or rounding in one must be made in
// the other, or every track with a mixer strip will differ. A null output is spelled "none", as an
// unset one is there.
std::string describeFacts(const Json& track) {
    std::string text = track.at("kind").get<std::string>();
    if (text == "MIDI" || text == "Video") return text;
    text += " > " + (track.at("output").is_null() ? std::string("none") : track.at("output").get<std::string>());
    for (const Json& send : track.at("sends")) text += " + " + send.at("bus").get<std::string>();
    text += fmt::format(" at {:.1f}", firstValue(track.at("volume")).value_or(0));
    // The counterpart of the mono or stereo condition in describeSpec; wider formats get no pan in
    // either text.
    if (const int code = track.at("formatCode").get<int>(); code <= 1) {
        text += fmt::format(" pan {}", firstValue(track.at("pan")).value_or(0));
    }
    return text;
}

// Uses ASSERT, which needs a function returning void: facts that are null end the comparison here,
// before they are indexed. `what` names the project or session in each message, as the corpus
// tests call this in a loop.
void expectFactsOfSpec(const Converted& converted, std::string_view what) {
    ASSERT_FALSE(converted.facts.is_null()) << what;
    EXPECT_THAT(converted.faults, IsEmpty()) << what;
    const Json& tracks = converted.facts.at("mixer").at("tracks");
    std::vector<std::string> written;
    std::vector<std::string> read;
    // Tracks are paired by position. The name in both texts comes from the spec and serves as a
    // label, so a difference always lies in what follows it. A track missing from the facts gives
    // an empty string, which no spec text equals.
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
    // Dry and Keys, tracks 0 and 1 by the numbering of AUXRECV, have their main send off, and both
    // Verb and Delay receive from each. They are thus heard through receives alone. The synth and
    // the MIDI item on Keys also test that its kind survives.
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
    // In the facts the two dry tracks stand at 1 and 2, one place after their numbers in the
    // project. Each needs two sends, one for Verb and one for Delay, and a null output; an output
    // as well would play the track a third time.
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
        // A new folder for every project: the output name is the same each time, and a session
        // left from the previous pass must not be read in place of one that failed to be written.
        const TemporaryDirectory folder;
        expectFactsOfSpec(convert(project, folder / "Mix.ptx"), lastPathComponent(project));
    }
}

// The session is taken to a REAPER project and back. What is expected is the spec mapped from that
// project, not the original session, so losses on the way to REAPER do not fail this test.
TEST(OutsideFacts, CorpusSessionsReadAsTheSpecTheyWereWrittenFromAfterAREAPERProject) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string& session : test::corpusFiles("ptx", "ptx")) {
        const TemporaryDirectory folder;
        const std::string project = folder / "rpp/Back.rpp";
        {
            const LogCapture quiet;
            // The project goes into a subfolder that the fresh temporary folder does not have yet,
            // so it is made before the conversion.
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
        // Encoding and decoding directly gives the round trip through the `.zel` form without a
        // file. The decoded session is moved into its pooled form together with the audio folder
        // that came with it, and the spec is made from that.
        auto [hub, audioDir] =
            ZelSerialization::decode(ZelSerialization::encode(ptx::read::importPTXSession(original)));
        const PTXJob job{.input = original, .output = session};
        RPPPreflightReport report;
        writePTXFromSpec(makePTXSessionSpec(inPooledForm(std::move(hub), audioDir)), job, report);
    }
    std::vector<std::string> faults = test::ptxInspectFaults(session);
    std::erase_if(faults, isKnownElsewhere);
    EXPECT_THAT(faults, IsEmpty());

    // Volume and pans are dumped as JSON whole, so automation is compared along with the first
    // value. The result keeps the order of the tracks, and a changed order fails as well.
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
    // The fixed count keeps the comparison below from passing on two empty lists, as it would if
    // no track were read as an instrument on either side.
    EXPECT_THAT(instruments(written), SizeIs(14));
    EXPECT_EQ(instruments(written), instruments(expected));
}

/// A clip on one channel of a track: that channel, its file, the file's channel, where in the file it starts, its gain
/// and whether it is muted.
struct Lane {
    // The cases and lanesHeard fill this struct by position, so the order of the fields must hold.
    // {1, "pair.wav", 1, 0, -12} is the track's second channel playing the file's second channel
    // from its start at -12 dB.
    int64_t lane;
    std::string file;
    // Empty where a clip names no channel of its file, which differs from naming channel 0.
    std::optional<int64_t> channel;
    int64_t sourceIn = 0;
    double gainDB = 0;
    bool muted = false;
    bool operator==(const Lane&) const = default;
};

// GoogleTest finds this by the argument's type, so it must stay in Lane's namespace. An unnamed
// channel prints as -1, which keeps it apart from channel 0.
void PrintTo(const Lane& lane, std::ostream* out) {
    *out << fmt::format("lane {}: {} channel {} from {} at {} dB{}", lane.lane, lane.file, lane.channel.value_or(-1),
                        lane.sourceIn, lane.gainDB, lane.muted ? ", muted" : "");
}

/// Writes the session as the program does, and reads it with ptx-facts.
Json factsOfSession(const ZelPooledSession& session, const std::string& written) {
    const LogCapture quiet;
    const PTXJob job{.output = written};
    RPPPreflightReport report;
    writePTXFromSpec(makePTXSessionSpec(session), job, report);
    return test::outsideFacts(written);
}

/// What each clip of the track plays, as ptx-facts reads it; nothing, and a failure, where the track is not there.
std::vector<Lane> lanesHeard(const Json& facts, const std::string& name) {
    // The first track of that name is taken, so the names of the cases must differ within a
    // session. The clips keep the order of the facts, and callers compare whole vectors, so their
    // expected lanes must be listed in that order.
    const Json& tracks = facts.at("timeline").at("tracks");
    const auto track = std::ranges::find(tracks, Json(name), [](const Json& found) { return found.at("name"); });
    if (track == tracks.end()) {
        ADD_FAILURE() << "ptx-facts finds no track " << name;
        return {};
    }
    std::vector<Lane> heard;
    for (const Json& clip : track->at("clips")) {
        heard.push_back({clip.at("channel"), clip.at("sourceFile"), clip.at("sourceChannel"), clip.at("sourceIn"),
                         clip.at("gainDB"), clip.at("muted")});
    }
    return heard;
}

// The channels of a Pro Tools clip that lie apart, out of order, on some of its track's channels only or at different
// places in their files are played as the session played them once its channels are folded into clips, as they are on
// the way from a `.zel` file; so are split-mono files that are merged on the way, whichever of a recording's files a
// clip plays and on whichever channels, and channels that play at gains or mutes of their own.
TEST(OutsideFacts, FoldedChannelsPlayWhereTheSessionPlayedThem) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "sources/six.wav", {.channelValues = {1, 2, 3, 4, 5, 6}});
    test::writeWav(folder / "sources/pair.wav", {.channelValues = {1, 2}});
    std::vector<std::string> files{"six.wav", "pair.wav"};
    // The name is added before the file is written, so the size of the list serves as a sample
    // value that no other split file shares: after the two files above, Amb.L.wav gets 3 and
    // Amb.R.wav gets 4.
    const auto addSplitMono = [&](const std::string& recording, const std::vector<std::string>& channels) {
        for (const std::string& channel : channels) {
            files.push_back(recording + "." + channel + ".wav");
            test::writeWav(folder / ("sources/" + files.back()),
                           {.channelValues = {static_cast<int32_t>(files.size())}});
        }
    };
    addSplitMono("Amb", {"L", "R"});
    // The place in this list is the channel that the cases expect in the merged Bed.wav: L is 0, C
    // is 1, R is 2 and LFE is 5. Quad and Wide are expected to stay separate files.
    addSplitMono("Bed", {"L", "C", "R", "Ls", "Rs", "LFE"});
    addSplitMono("Quad", {"L", "R", "Ls", "Rs"});
    addSplitMono("Wide", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE"});
    // Each case has a track name, a format, the lanes as laid and the lanes as heard. An empty
    // last list means they are heard exactly as laid. Where a merge takes place it names the
    // merged file: Amb.R.wav channel 0 from 960 becomes Amb.wav channel 1, still from 960.
    const std::tuple<const char*, const char*, std::vector<Lane>, std::vector<Lane>> cases[] = {
        {"left and right of a film-order file", "stereo", {{0, "six.wav", 0}, {1, "six.wav", 2}}, {}},
        {"a pair backwards", "stereo", {{0, "six.wav", 3}, {1, "six.wav", 2}}, {}},
        {"a pair swapped", "stereo", {{0, "pair.wav", 1}, {1, "pair.wav", 0}}, {}},
        {"the right side only", "stereo", {{1, "pair.wav", 1}}, {}},
        {"the front pair only", "5.1", {{0, "six.wav", 0}, {2, "six.wav", 2}}, {}},
        {"reordered",
         "5.1",
         {{0, "six.wav", 0},
          {1, "six.wav", 2},
          {2, "six.wav", 1},
          {3, "six.wav", 4},
          {4, "six.wav", 5},
          {5, "six.wav", 3}},
         {}},
        {"in order",
         "5.1",
         {{0, "six.wav", 0},
          {1, "six.wav", 1},
          {2, "six.wav", 2},
          {3, "six.wav", 3},
          {4, "six.wav", 4},
          {5, "six.wav", 5}},
         {}},
        {"a neighbouring pair", "stereo", {{0, "six.wav", 2}, {1, "six.wav", 3}}, {}},
        {"sides apart in their file", "stereo", {{0, "pair.wav", 0}, {1, "pair.wav", 1, 480}}, {}},
        {"split sides apart",
         "stereo",
         {{0, "Amb.L.wav", 0}, {1, "Amb.R.wav", 0, 960}},
         {{0, "Amb.wav", 0}, {1, "Amb.wav", 1, 960}}},
        {"a split side alone", "stereo", {{1, "Amb.R.wav", 0}}, {{1, "Amb.wav", 1}}},
        {"a split side on the other side", "stereo", {{1, "Amb.L.wav", {}}}, {{1, "Amb.wav", 0}}},
        {"split sides swapped",
         "stereo",
         {{0, "Amb.R.wav", 0}, {1, "Amb.L.wav", 0}},
         {{0, "Amb.wav", 1}, {1, "Amb.wav", 0}}},
        {"a split 5.1 without its centre",
         "5.1",
         {{0, "Bed.L.wav", 0}, {2, "Bed.R.wav", 0}, {3, "Bed.Ls.wav", 0}, {4, "Bed.Rs.wav", 0}, {5, "Bed.LFE.wav", 0}},
         {{0, "Bed.wav", 0}, {2, "Bed.wav", 2}, {3, "Bed.wav", 3}, {4, "Bed.wav", 4}, {5, "Bed.wav", 5}}},
        {"the front of a split 5.1",
         "5.1",
         {{0, "Bed.L.wav", 0}, {2, "Bed.R.wav", 0}},
         {{0, "Bed.wav", 0}, {2, "Bed.wav", 2}}},
        {"a stereo pair of a split 5.1",
         "stereo",
         {{0, "Bed.L.wav", 0}, {1, "Bed.R.wav", 0}},
         {{0, "Bed.wav", 0}, {1, "Bed.wav", 2}}},
        {"a split quad",
         "4.0",
         {{0, "Quad.L.wav", 0}, {1, "Quad.R.wav", 0}, {2, "Quad.Ls.wav", 0}, {3, "Quad.Rs.wav", 0}},
         {}},
        {"a split 7.1",
         "7.1",
         {{0, "Wide.L.wav", 0},
          {1, "Wide.C.wav", 0},
          {2, "Wide.R.wav", 0},
          {3, "Wide.Lss.wav", 0},
          {4, "Wide.Rss.wav", 0},
          {5, "Wide.Lsr.wav", 0},
          {6, "Wide.Rsr.wav", 0},
          {7, "Wide.LFE.wav", 0}},
         {}},
        {"sides at their own gains", "stereo", {{0, "pair.wav", 0}, {1, "pair.wav", 1, 0, -12}}, {}},
        {"split sides at their own gains",
         "stereo",
         {{0, "Amb.L.wav", 0}, {1, "Amb.R.wav", 0, 0, -12}},
         {{0, "Amb.wav", 0}, {1, "Amb.wav", 1, 0, -12}}},
        {"a side muted", "stereo", {{0, "pair.wav", 0, 0, 0, true}, {1, "pair.wav", 1}}, {}},
    };
    ZelSession session{.sampleRate = 48000};
    // The pool takes in every file, also those that no clip plays. Bed.C.wav is such a file, yet
    // it holds its place in the merge, which is why Bed.R.wav is expected as channel 2 and not 1.
    for (const std::string& file : files)
        session.poolFiles.push_back({.path = folder / ("sources/" + file), .name = file});
    for (const auto& [name, format, lanes, played] : cases) {
        // The reference holds only until the next track is added, since the vector may then move
        // its elements; it is used within this pass alone.
        ZelTrack& track = session.tracks.emplace_back(ZelTrack{.fromOrderedTracks = true, .kind = ZelTrackKind::audio});
        track.name = name;
        track.format = format;
        for (const Lane& lane : lanes) {
            // One clip per channel, all of the same span, so that they can be folded into clips of
            // several channels. Offset, gain and mute are set per channel, and folding must not
            // spread one channel's values to the others.
            track.clips.push_back({.sourceFile = lane.file,
                                   .end = 2400,
                                   .sourceIn = lane.sourceIn,
                                   .muted = lane.muted,
                                   .chanTargetLane = lane.lane,
                                   .chanSourceStart = lane.channel,
                                   .gainDB = lane.gainDB});
        }
    }
    const Json facts = factsOfSession(inPooledForm(session, folder / "sources"), folder / "Folded.ptx");
    ASSERT_FALSE(facts.is_null());
    for (const auto& [name, format, lanes, played] : cases) {
        std::vector<Lane> expected = played.empty() ? lanes : played;
        // A lane that names no channel is expected to read as its file's channel 0.
        for (Lane& lane : expected) lane.channel = lane.channel.value_or(0);
        EXPECT_EQ(lanesHeard(facts, name), expected) << name;
    }
}

// A clip of a split-mono side, or of the sides of a pair, plays after the merge the channel of the merged file that
// each side became, on each channel of its track, whatever else the merge took in.
TEST(OutsideFacts, MergedSidesPlayTheirOwnChannels) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    ZelSession session{.sampleRate = 48000};
    // The files all hold the same sample value, so it is the channel number in the facts, not the
    // sound, that tells the sides apart. Bed has five sides here, without an LFE.
    for (const char* file :
         {"Amb.L.wav", "Amb.R.wav", "Bed.L.wav", "Bed.C.wav", "Bed.R.wav", "Bed.Ls.wav", "Bed.Rs.wav"}) {
        test::writeWav(folder / ("sources/" + std::string(file)), {.channelValues = {1}});
        session.poolFiles.push_back({.path = folder / ("sources/" + std::string(file)), .name = file});
    }
    // The number is the clip's source count. At 0 the one side plays on both channels of the
    // track, so Amb.R.wav gives channel 1 twice. At 2 each channel plays its own side: starting
    // from Bed.L.wav, the right one plays channel 2 of Bed.wav, since the centre lies between.
    const std::tuple<const char*, const char*, int64_t, std::vector<Lane>> cases[] = {
        {"a left side", "Amb.L.wav", 0, {{0, "Amb.wav", 0}, {1, "Amb.wav", 0}}},
        {"a right side", "Amb.R.wav", 0, {{0, "Amb.wav", 1}, {1, "Amb.wav", 1}}},
        {"both sides", "Amb.L.wav", 2, {{0, "Amb.wav", 0}, {1, "Amb.wav", 1}}},
        {"the front pair of five", "Bed.L.wav", 2, {{0, "Bed.wav", 0}, {1, "Bed.wav", 2}}},
    };
    for (const auto& [name, file, sides, played] : cases) {
        ZelTrack& track = session.tracks.emplace_back(ZelTrack{.fromOrderedTracks = true, .kind = ZelTrackKind::audio});
        track.name = name;
        track.format = "stereo";
        track.clips.push_back({.name = name, .sourceFile = file, .end = 2400});
        track.clips.back().setSourceCount(sides);
    }
    // Unlike the test of folded channels, this one does not go through inPooledForm: its clips
    // span the track and carry a source count instead of a target channel.
    const Json facts = factsOfSession(ZelPooledSession{session}, folder / "Merged.ptx");
    ASSERT_FALSE(facts.is_null());
    for (const auto& [name, file, sides, played] : cases) EXPECT_EQ(lanesHeard(facts, name), played) << name;
}

// Each channel of a stereo track plays where REAPER places it, in the session and in a project written back from the
// program's own file: a dual-panned side without an envelope stays where its knob is, beside a side that moves, and a
// balance that stays in the centre leaves each channel on its own side, also on the stereo track of a track split by
// the formats of its items.
TEST(OutsideFacts, EachChannelOfAStereoTrackPlaysOnTheSideREAPERPlacesIt) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "pair.wav", {.channelValues = {1, 2}});
    test::writeWav(folder / "one.wav");
    // Semicolons stand for line breaks until the project is written, so no value may contain one.
    // Pan envelopes run opposite to the knobs: a point at 0.5 on the left side is a pan of -50,
    // and -0.5 on the right side is 50.
    const std::string left = "<DUALPANENVL2;PT 0 0.5;PT 1 0.25;>;";
    const std::string right = "<DUALPANENV2;PT 0 -0.5;PT 1 -0.25;>;";
    // The last two numbers are the expected left and right pans. When the left side moves, its
    // first point gives -50 while the right keeps its knob, 0.8, as 80. A switched-off envelope
    // counts for nothing, so the knob at -0.2 gives -20. An active balance envelope at 0 overrides
    // the knob at -0.5, hence -100 and 100.
    const std::tuple<const char*, std::string, int64_t, int64_t> cases[] = {
        {"the left side moves", "PANMODE 6;VOLPAN 1 0 -1 -0.2 0.8;" + left, -50, 80},
        {"the right side moves", "PANMODE 6;VOLPAN 1 0 -1 -0.2 0.8;" + right, -20, 50},
        {"both sides move", "PANMODE 6;" + right + left, -50, 50},
        {"the moving side is switched off", "PANMODE 6;VOLPAN 1 0 -1 -0.2 0.8;<DUALPANENVL2;ACT 0 -1;PT 0 1;>;", -20,
         80},
        {"a balance in the centre", "PANMODE 3;VOLPAN 1 -0.5;<PANENV2;PT 0 0;PT 1 0;>;", -100, 100},
        {"no envelope", "PANMODE 6;VOLPAN 1 0 -1 -0.2 0.8", -20, 80},
        {"a balance in the centre on a track split by format",
         "PANMODE 3;<PANENV2;PT 0 0;PT 1 0;>;<ITEM;LENGTH 2;<SOURCE WAVE;FILE one.wav;>;>", -100, 100},
        {"dual pan on a track split by format",
         "PANMODE 6;VOLPAN 1 0 -1 -0.2 0.8;" + right + "<ITEM;LENGTH 2;<SOURCE WAVE;FILE one.wav;>;>", -20, 50},
    };
    for (const auto& [what, lines, leftPan, rightPan] : cases) {
        const std::string project = folder / "project.rpp";
        // The stereo item comes last, after any lines of the case. A case that adds an item with
        // one.wav thus gives the track two formats, which makes it split.
        writeFileAtomically(project, replacingAll("<REAPER_PROJECT;SAMPLERATE 48000 0 0;<TRACK;NAME A;" + lines +
                                                      ";<ITEM;LENGTH 2;<SOURCE WAVE;FILE pair.wav;>;>;>;>;",
                                                  ";", "\n"));
        const Converted converted = convert(project, folder / "Mix.ptx");
        ASSERT_FALSE(converted.facts.is_null()) << what;
        // A split track becomes more than one; the stereo one, which the pans are about, is the
        // last. The same holds for the project read back below.
        const Json& track = converted.facts.at("mixer").at("tracks").back();
        // Compared as optionals, so a pan that is missing from the facts fails instead of passing
        // for 0.
        EXPECT_EQ(std::make_pair(firstValue(track.at("pan")), firstValue(track.at("panR"))),
                  std::make_pair(std::optional<double>(leftPan), std::optional<double>(rightPan)))
            << what;

        const LogCapture quiet;
        exportZel({.input = project, .output = folder / "project.zel"});
        writeRPPFromZel(readZelDocument(folder / "project.zel"), {.output = folder / "back.rpp"});
        const rpp::read::RPPProject back = rpp::read::parse(readTextFile(folder / "back.rpp"));
        const rpp::read::RPPTrack& written = back.tracks.back();
        // Brings a project's two ways of placing a side to the scale of the cases. Envelope values
        // are negated, as they run opposite to the knob: a first point of 0.5 gives -50, and with
        // no points a knob of 0.8 gives 80. Rounding removes the error of the decimal text.
        const auto side = [](const std::vector<rpp::read::RPPEnvPoint>& envelope, double knob) {
            return saturatingRound((envelope.empty() ? knob : -envelope.front().value) * 100);
        };
        EXPECT_EQ(std::make_pair(side(written.dualPanLeftEnvelope, written.dualPanLeft),
                                 side(written.dualPanRightEnvelope, written.dualPanRight)),
                  std::make_pair(leftPan, rightPan))
            << what;
    }
}

// A crossfade keeps how it bends on every road, through the program's own file as on the way straight between the
// formats: a session holds the bend in its crossfade, a project in the fades of the two items. A project taken through
// the program's own file keeps how its fades in and out bend too, which a session holds only as the nearest preset.
TEST(OutsideFacts, AFadeBendsAlikeOnEveryRoadThatHoldsItsBend) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    // At 48000 this is ten seconds, enough for the second item, which starts 3 seconds into the
    // file and plays 2.
    test::writeWav(folder / "one.wav", {.frames = 480000});
    const LogCapture quiet;
    // Takes the first crossfade of the last track. With none there it returns nothing, which
    // equals no expected bend, so a lost crossfade fails the test.
    const auto sessionBend = [](const std::string& session) -> std::optional<int64_t> {
        const Json facts = test::outsideFacts(session);
        for (const Json& fade : facts["timeline"]["tracks"].back()["fades"]) {
            if (fade["kind"] == "crossfade") return int64_t{fade["shapeValue"]};
        }
        return std::nullopt;
    };
    // The bends of the first item's fade-in, of the crossfade and of the last item's fade-out.
    const auto projectBends = [](const std::string& project) {
        const rpp::read::RPPProject read = rpp::read::parse(readTextFile(project));
        const auto& items = read.tracks.back().items;
        // Any other number of items gives an empty list, which fails the matchers below instead of
        // reading past the end.
        if (items.size() != 2) return std::vector<double>();
        return std::vector{items[0].fadeIn.curve, items[0].fadeOut.curve, items[1].fadeIn.curve,
                           items[1].fadeOut.curve};
    };
    for (const double bend : {0.6, -0.4}) {
        const std::string project = folder / "cross.rpp";
        const auto fade = [](const char* key, double seconds, double curve) {
            return fmt::format("{} 0 {} 0 1 0 {} 0;", key, seconds, curve);
        };
        // The first item ends at 2 and the second starts at 1.5, so they overlap for 0.5 seconds,
        // the length of the fades that meet there. That makes them a crossfade. The final fade-out
        // bends the other way, so that a bend copied from a neighbouring fade would show.
        writeFileAtomically(
            project, replacingAll("<REAPER_PROJECT;SAMPLERATE 48000 0 0;<TRACK;NAME A;<ITEM;POSITION 0;LENGTH 2;" +
                                      fade("FADEIN", 0.25, bend) + fade("FADEOUT", 0.5, bend) +
                                      "<SOURCE WAVE;FILE one.wav;>;>;<ITEM;POSITION 1.5;LENGTH 2;SOFFS 3;" +
                                      fade("FADEIN", 0.5, bend) + fade("FADEOUT", 0.25, -bend) +
                                      "<SOURCE WAVE;FILE one.wav;>;>;>;>;",
                                  ";", "\n"));
        const std::string what = fmt::format("a bend of {}", bend);
        // A session holds the bend as a whole number of 1/16384 steps: 0.6 becomes 9830 and -0.4
        // becomes -6554.
        const int64_t held = saturatingRound(bend * 16384);
        // Coming back from a session the bend is off by up to half a step, about 0.00003: 9830 /
        // 16384 is 0.59998. The tolerance allows for that.
        const auto near = [](double value) { return DoubleNear(value, 1e-4); };
        // Keeps the two fades that make up the crossfade and leaves out the outer ones, whose
        // exact bend a session does not hold. A list of another length passes unchanged and fails
        // the match.
        const auto crossing = [&](const std::vector<double>& bends) {
            return bends.size() == 4 ? std::vector{bends[1], bends[2]} : bends;
        };
        RPPPreflightReport report;

        // Straight.ptx is checked here and is also the source of the roads from a session further
        // down, so it has to be written first.
        convert(project, folder / "Straight.ptx");
        EXPECT_EQ(sessionBend(folder / "Straight.ptx"), held) << what << ", .rpp to .ptx";
        exportZel({.input = project, .output = folder / "project.zel"});
        writePTXFromZel(readZelDocument(folder / "project.zel"),
                        {.output = folder / "FromProject.ptx", .standalone = false}, report);
        EXPECT_EQ(sessionBend(folder / "FromProject.ptx"), held) << what << ", .rpp to .zel to .ptx";
        writeRPPFromZel(readZelDocument(folder / "project.zel"), {.output = folder / "project-back.rpp"});
        // This road never passes through a session, so all four bends are expected back, the outer
        // two included.
        EXPECT_THAT(projectBends(folder / "project-back.rpp"),
                    ElementsAre(near(bend), near(bend), near(bend), near(-bend)))
            << what << ", .rpp to .zel to .rpp";

        // From here on the source is the session, so just its crossfade can be compared in the
        // projects written from it.
        exportZel({.input = folder / "Straight.ptx", .output = folder / "session.zel"});
        writePTXFromZel(readZelDocument(folder / "session.zel"),
                        {.output = folder / "FromSession.ptx", .standalone = false}, report);
        EXPECT_EQ(sessionBend(folder / "FromSession.ptx"), held) << what << ", .ptx to .zel to .ptx";
        writeRPPFromZel(readZelDocument(folder / "session.zel"), {.output = folder / "session-back.rpp"});
        EXPECT_THAT(crossing(projectBends(folder / "session-back.rpp")), ElementsAre(near(bend), near(bend)))
            << what << ", .ptx to .zel to .rpp";
        convertPTXToRPP({.input = folder / "Straight.ptx", .output = folder / "straight-back.rpp"});
        EXPECT_THAT(crossing(projectBends(folder / "straight-back.rpp")), ElementsAre(near(bend), near(bend)))
            << what << ", .ptx to .rpp";
    }
}

}  // namespace
}  // namespace quorvel
