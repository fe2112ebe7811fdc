#include <gmock/gmock.h>
#include <unistd.h>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/run_files.hpp"
#include "ptx/read/import.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/read_alike.hpp"
#include "written_session.hpp"

// What the writer makes of REAPER projects, read by the session readers written apart from ours: its structure keeps
// the rules of every session that Pro Tools saved, and it holds what our own reader finds in it.

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace test;

std::set<std::string> tickTracks(const Json& facts) {
    std::set<std::string> names;
    for (const Json& track : facts["timeline"]["tracks"]) {
        if (track["tickBased"]) names.insert(track["name"]);
    }
    return names;
}

/// Our spans, each moved onto the outside reader's where they differ by a sample on a track placed in ticks: where a
/// tick falls on half a sample, the two readers round it apart.
Spans onTheSameSamples(const Spans& ours, const Spans& outside, const std::set<std::string>& inTicks) {
    Spans moved;
    for (const auto& [track, start, end] : ours) {
        auto span = std::tuple(track, start, end);
        if (inTicks.contains(track) && !outside.contains(span)) {
            for (const int64_t early : {0, 1}) {
                for (const int64_t earlyEnd : {0, 1}) {
                    const auto candidate = std::tuple(track, start - early, end - earlyEnd);
                    if (outside.contains(candidate)) span = candidate;
                }
            }
        }
        moved.insert(span);
    }
    return moved;
}

TEST(WrittenSessions, ASessionOfTheSameBytesIsLeftInPlaceAndAnyOtherReplaced) {
    const TemporaryDirectory folder;
    const std::string path = folder / "session.ptx";
    const std::string earlier = folder / "earlier";
    writeFileAtomically(path, std::string_view("first"));
    for (const auto& [content, kept] : {std::pair{"first", true}, {"other", false}, {"other and longer", false}}) {
        // A second name of the file in place tells whether it is still the one under the session's name.
        ASSERT_EQ(::link(path.c_str(), earlier.c_str()), 0);
        {
            RunOutput run(folder.path());
            writeOutputFile(path, std::string_view(content), run);
        }
        EXPECT_EQ(readTextFile(path), content);
        EXPECT_EQ(isSameFile(path, earlier), kept) << content;
        removeAll(earlier);
    }
}

TEST(WrittenSessions, ASessionGivenUpAsItIsWrittenIsWrittenWholeAndLeftInPlaceWhenTheSame) {
    const TemporaryDirectory folder;
    const std::string path = folder / "session.ptx";
    const std::string earlier = folder / "earlier";
    // More than two of the stretches that it is written in, and a piece of another.
    Bytes content((size_t{17} << 20) + 5);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 131 % 251);
    for (const bool isAgain : {false, true}) {
        {
            RunOutput run(folder.path());
            writeOutputFile(path, Bytes(content), run);
        }
        EXPECT_EQ(readFile(path), content);
        if (isAgain) {
            EXPECT_TRUE(isSameFile(path, earlier));
        } else {
            ASSERT_EQ(::link(path.c_str(), earlier.c_str()), 0);
        }
    }
}

TEST(WrittenSessions, CorpusProjectsAreSoundAndReadAlikeByAReaderWrittenApart) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const LogCapture quiet;
    std::vector<std::string> sessions;
    size_t clipCount = 0, pointCount = 0;
    for (const std::string& project : test::corpusFiles("rpp", "rpp")) {
        const std::string name = fileStem(lastPathComponent(project));
        const std::string session = writeSession(project, folder / (name + "/" + name + ".ptx"));
        sessions.push_back(session);

        const Json facts = test::outsideFacts(session);
        const ZelSession read = ptx::read::importPTXSession(session);
        const Spans clips = outsideClips(facts);
        const LanePoints automation = outsideAutomation(facts);
        EXPECT_EQ(clips, onTheSameSamples(ourClips(read, facts), clips, tickTracks(facts))) << name;
        EXPECT_EQ(automation, ourAutomation(read, facts)) << name;
        clipCount += clips.size();
        pointCount += automation.size();
    }
    EXPECT_THAT(test::ptxInspectFaults(sessions), IsEmpty());
    EXPECT_GT(clipCount, 100u);
    EXPECT_GT(pointCount, 0u);
}

// Past 2^32 ticks, 37 minutes at 120 bpm, a MIDI track's mute lane is written in samples.
TEST(WrittenSessions, AMIDITrackMutedAtFiftyMinutesConverts) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const LogCapture quiet;
    const std::string project = folder / "late.rpp";
    writeFileAtomically(project, std::string_view(R"(<REAPER_PROJECT 0.1 "7.0/linux-x86_64" 1700000000
  SAMPLERATE 48000 0 0
  TEMPO 120 4 4
  <TRACK
    NAME Keys
    <MUTEENV
      ACT 1 -1
      PT 0 1 1
      PT 3000 0 1
      PT 3000.5 1 1
    >
    <ITEM
      POSITION 1
      LENGTH 2
      <SOURCE MIDI
        HASDATA 1 960 QN
        E 0 90 3c 60
        E 960 80 3c 00
      >
    >
  >
>
)"));
    const std::string session = writeSession(project, folder / "out/late.ptx");
    EXPECT_THAT(test::ptxInspectFaults(session), IsEmpty());

    const Json keys = test::outsideFacts(session)["mixer"]["tracks"].at(0);
    EXPECT_EQ(keys["kind"], "MIDI");
    EXPECT_EQ(keys["lanesInTicks"], false);
    EXPECT_EQ(keys["mute"], Json::parse("[[0, false], [144000000, true], [144024000, false]]"));
    const auto tracks = ptx::read::importPTXSession(session).tracks;
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_THAT(tracks[0].extras->mute.value(),
                ElementsAre(MutePoint{0, false}, MutePoint{144'000'000, true}, MutePoint{144'024'000, false}));
}

// A track heard only through a send at minus infinity plays nothing, so it must not get the send's bus as its output.
TEST(WrittenSessions, ATrackHeardOnlyThroughASilentSendStaysSilent) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    const LogCapture quiet;
    const std::string project = folder / "silent.rpp";
    writeFileAtomically(project, std::string_view(R"(<REAPER_PROJECT 0.1 "7.0/linux-x86_64" 1700000000
  SAMPLERATE 48000 0 0
  <TRACK
    NAME Source
    MAINSEND 0 0
  >
  <TRACK
    NAME Bus
    AUXRECV 0 0 0 0 0 0 0 0 0 -1:U 0 -1 ''
  >
>
)"));
    const std::string session = writeSession(project, folder / "out/silent.ptx");
    EXPECT_THAT(test::ptxInspectFaults(session), IsEmpty());
    const Json source = test::outsideFacts(session)["mixer"]["tracks"].at(1);
    ASSERT_EQ(source["name"], "Source");
    EXPECT_TRUE(source["output"].is_null());
    ASSERT_EQ(source["sends"].size(), 1u);
    EXPECT_EQ(source["sends"][0]["bus"], "Bus Bus");
    EXPECT_EQ(source["sends"][0]["volume"], Json::parse(R"([[0, "-inf"]])"));
}

}  // namespace
}  // namespace quorvel
