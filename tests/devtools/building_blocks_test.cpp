/*
 * Checks the helpers that test sessions are put together from: lanes of automation, surround
 * panners, sends shared out over buses, and the search for the routing folder that a track belongs
 * to. Lanes are optional, so the tests tell an absent lane from an empty one, and points() turns a
 * present lane into plain pairs that compare and print easily. Expected values are written out in
 * full.
 */
#include <gmock/gmock.h>

#include "devtools/building_blocks.hpp"

namespace quorvel::devtools {
namespace {

using testing::ElementsAre;
using testing::Optional;

// Gives position and raw value in the order of the lane. An absent lane makes value() throw, which
// fails the test instead of passing for an empty lane.
std::vector<std::pair<int64_t, int64_t>> points(const SpecLane& lane) {
    std::vector<std::pair<int64_t, int64_t>> result;
    for (const SpecPoint& point : lane.value()) result.emplace_back(point.pos, point.raw);
    return result;
}

using Points = std::vector<std::pair<int64_t, int64_t>>;

TEST(BuildingBlocks, LanesStepAndAlternate) {
    // With 48000 as the unit, the second value comes at 2 units and the third at 7. The first
    // value is repeated at 95999, one position before the change, which makes it a step; nothing
    // is repeated before 336000.
    EXPECT_EQ(points(makeStepLane(5, 0, 100, 48000)), (Points{{0, 5}, {95999, 5}, {96000, 0}, {336000, 100}}));
    // Three points 10 apart take the two values in turn, beginning with the first.
    EXPECT_EQ(points(makeAlternatingLane(-1440, 120, 3, 10)), (Points{{0, -1440}, {10, 120}, {20, -1440}}));
    EXPECT_THAT(makeAlternatingLane(0, 1, 0, 10), Optional(testing::IsEmpty())) << "present, and empty";
}

TEST(BuildingBlocks, PannersHoldTheLanesOfTheirBusFormat) {
    // Each kind of lane ramps over a range of its own: levels from -1440 to 120, divergence from 0
    // to 100, pan from -100 to 100.
    const auto pan51 = makeRampSurroundPan("5.1", 96000);
    ASSERT_TRUE(pan51);
    EXPECT_EQ(points(pan51->lfe), (Points{{0, -1440}, {96000, 120}}));
    EXPECT_EQ(points(pan51->divergenceFR), (Points{{0, 0}, {96000, 100}}));
    EXPECT_EQ(points(pan51->rearPan), (Points{{0, -100}, {96000, 100}}));

    const auto pan30 = makeAlternatingSurroundPan("3.0", 2, 5);
    ASSERT_TRUE(pan30);
    std::vector<std::string> present;
    // Lanes are gathered in the order they are visited, and ElementsAre checks that order too.
    forEachSurroundLane(
        [&](std::string_view name, const SpecLane& lane) {
            if (lane) present.emplace_back(name);
        },
        *pan30);
    EXPECT_THAT(present, ElementsAre("frontPan", "divergenceFront", "centerPercent"));

    const auto pan40 = makeRampSurroundPan("4.0", 10);
    ASSERT_TRUE(pan40);
    EXPECT_TRUE(pan40->frontRear && pan40->divergenceRear && !pan40->lfe);
    // Formats are matched exactly, so the trailing space in "5.1 " is enough for no panner to be
    // made.
    for (const char* format : {"7.1", "mono", "stereo", "5.1 "})
        EXPECT_FALSE(makeRampSurroundPan(format, 10)) << format;
}

TEST(BuildingBlocks, StressSendsGoToTheBusesInTurn) {
    PTXTrackSpec track;
    track.format = "5.1";
    track.pan = laneOf({{0, 7}});
    // Ten letters share six buses, so the buses come round again: G, the seventh, gets the first
    // bus, and J, the tenth, the fourth.
    const std::vector<std::string> letters = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
    const std::vector<std::string> buses = {"Bus M", "Bus S", "Bus 30", "Bus 40", "Bus 50", "Unlisted"};
    const std::map<std::string, std::string> formats = {
        {"Bus M", "mono"}, {"Bus S", "stereo"}, {"Bus 30", "3.0"}, {"Bus 40", "4.0"}, {"Bus 50", "5.0"}};
    addStressAutomationAndSends(track, 3, 100, letters, buses, formats);

    EXPECT_EQ(points(track.volume), (Points{{0, -1440}, {100, 120}, {200, -1440}}));
    EXPECT_EQ(points(track.mute), (Points{{0, 0}, {100, 1}, {200, 0}}));
    EXPECT_EQ(points(track.pan), (Points{{0, 7}})) << "a 5.1 track keeps its pan";
    // Must stop on a wrong count: the lookups below use [], which would quietly add a send that is
    // missing.
    ASSERT_EQ(track.sends.size(), 10u);
    EXPECT_EQ(track.sends["G"].bus, "Bus M");
    EXPECT_EQ(track.sends["J"].bus, "Bus 40");
    // The format of the bus decides the panner: a plain pan for stereo, a surround one for 3.0,
    // and neither for mono.
    EXPECT_TRUE(track.sends["B"].pan && !track.sends["B"].surround);
    EXPECT_TRUE(!track.sends["C"].pan && track.sends["C"].surround);
    const PTXSendSpec& unlisted = track.sends["F"];
    EXPECT_EQ(unlisted.bus, "Unlisted");
    EXPECT_TRUE(!unlisted.pan && !unlisted.surround) << "a bus without a format counts as mono";
    EXPECT_TRUE(unlisted.active && !unlisted.preFader && !unlisted.muted && !unlisted.panR);

    PTXTrackSpec stereo;
    stereo.format = "stereo";
    // Without letters no send is made, so the empty list of buses does no harm. The stereo track
    // still gets a pan that alternates.
    addStressAutomationAndSends(stereo, 2, 1, {}, {}, {});
    EXPECT_EQ(points(stereo.pan), (Points{{0, -100}, {1, 100}}));
    EXPECT_TRUE(stereo.sends.empty());
}

TEST(BuildingBlocks, NearestRoutingFolderWalksUpFromTheParent) {
    // The walk from Take passes Group, a plain folder, and stops at Folder. Loop A and Loop B are
    // each other's parent, so a walk that did not watch for cycles would never end.
    const std::map<std::string, std::optional<std::string>> parents = {
        {"Top", std::nullopt}, {"Folder", "Top"}, {"Group", "Folder"},  {"Take", "Group"},    {"Inner", "Folder"},
        {"Orphan", "Missing"}, {"Blank", ""},     {"Loop A", "Loop B"}, {"Loop B", "Loop A"}, {"Below loop", "Loop A"}};
    const std::map<std::string, std::string> kinds = {{"Top", "routing_folder"}, {"Folder", "routing_folder"},
                                                      {"Group", "folder"},       {"Inner", "routing_folder"},
                                                      {"Loop A", "audio"},       {"Loop B", "aux"}};
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Top", std::nullopt},      // at the top
        {"Folder", "Top"},          // a folder goes to the folder above it, not to itself
        {"Take", "Folder"},         // through a plain folder
        {"Inner", "Folder"},        //
        {"Orphan", std::nullopt},   // a parent without an entry ends the walk
        {"Blank", std::nullopt},    //
        {"Unknown", std::nullopt},  //
        {"Below loop", std::nullopt},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(nearestRoutingFolder(name, parents, kinds), folder) << name;
}

}  // namespace
}  // namespace quorvel::devtools
