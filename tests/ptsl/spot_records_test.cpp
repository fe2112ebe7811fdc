/*
 * Checks the JSON records that go in and out of spotting, and the preset bytes built from the
 * switches in a request. Broken requests are made by changing one key in a fresh copy of a valid
 * one, so each failure has a single cause. The preset test reads the bytes back by option id and
 * compares the list of ids that are set.
 */
#include <gmock/gmock.h>

#include "ptsl/spot/spot_records.hpp"
#include "spot_requests.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

// The key "x" is unknown to the reader and must not make the request fail. The whole number 25 has
// to be accepted for fps, which is read as a floating-point value.
const Json minimalRequest = {
    {"version", 1},
    {"mode", "sync"},
    {"matchByName", nullptr},
    {"reaper", {{"fps", 25}, {"dropFrame", false}, {"startOffsetSec", 0}, {"items", Json::array()}, {"x", 1}}},
    {"spotOptions", test::spotSwitches(false)}};

TEST(SpotRecords, ARequestNeedsItsKeysWithTheirTypes) {
    const auto request = readRecord<SpotSpec>(jsonLine(minimalRequest));
    EXPECT_EQ(request.reaper.fps, 25.0);
    EXPECT_FALSE(request.matchByName) << "null counts as absent";
    EXPECT_FALSE(request.mediaMode);
    EXPECT_FALSE(request.reaper.projectDir);
    EXPECT_FALSE(request.reaper.sampleRate);

    // A null is refused for a switch, though it passes for the optional matchByName. The item
    // entry fails because it has only two of its keys.
    const std::pair<Json::json_pointer, Json> broken[] = {
        {Json::json_pointer("/spotOptions/clipGain"), nullptr},
        {Json::json_pointer("/reaper/sampleRate"), 48000.5},
        {Json::json_pointer("/mediaMode"), 1},
        {Json::json_pointer("/reaper/items"), Json::array({{{"trackName", "A"}, {"positionSec", 0}}})},
        {Json::json_pointer("/version"), "1"},
    };
    for (const auto& [where, value] : broken) {
        Json request = minimalRequest;
        // Indexing by pointer also creates a key that the request lacks, such as mediaMode or
        // sampleRate.
        request[where] = value;
        EXPECT_THROW(readRecord<SpotSpec>(jsonLine(request)), RecordError) << where.to_string();
    }
    // Whole numbers are judged by value, not by how they are written: 48000.0 passes where 48000.5
    // is refused.
    Json whole = minimalRequest;
    whole["reaper"]["sampleRate"] = 48000.0;
    EXPECT_EQ(readRecord<SpotSpec>(jsonLine(whole)).reaper.sampleRate, 48000);
}

TEST(SpotRecords, TheQueryAndItsFailureLine) {
    const PTQuery query = decodePTQuery(R"({"ok":true,"selectedTracks":[],"cursorTC":"","ptslVersion":3})");
    EXPECT_TRUE(query.ok);
    EXPECT_FALSE(query.cursorTC) << "an unread cursor is no timecode";
    // Which keys are needed depends on "ok": a failure may come without tracks or without an error
    // text, while a bare success is refused.
    EXPECT_FALSE(decodePTQuery(R"({"ok":false,"selectedTracks":[]})").ok);

    const PTQuery failed = decodePTQuery(R"({"ok":false,"error":"Cannot reach Pro Tools"})");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "Cannot reach Pro Tools");
    EXPECT_THROW(decodePTQuery(R"({"ok":true})"), RecordError);
}

TEST(SpotRecords, ResultsLeaveOutWhatTheyLack) {
    // Counts and lists are written even at 0 or empty. Only members without a value, such as atTC
    // here, are left out.
    EXPECT_EQ(SpotResult{.ok = true}.toJson(), Json({{"ok", true},
                                                     {"spotted", 0},
                                                     {"converted", 0},
                                                     {"newTracks", 0},
                                                     {"targetTracks", Json::array()},
                                                     {"warnings", Json::array()}}));
    EXPECT_EQ(SpotResult{.atTC = "01:00:00:00"}.toJson()["atTC"], "01:00:00:00");
}

TEST(SpotPreset, SwitchesSetTheirFlagsAndClearTheRest) {
    // Builds the preset and returns the ids whose byte is not zero, in the order of
    // writtenOptionIDs. Bytes 58 and 146 are 1 whatever the switches say, so they are checked
    // apart from that list.
    const auto flagsSet = [](const SpotPresetOptions& options) {
        const Bytes data = SpotPresetOptions::presetData(options.optionIDs());
        EXPECT_EQ(data.size(), 201u);
        EXPECT_EQ(data[58], 1);
        EXPECT_EQ(data[146], 1);
        std::vector<int> set;
        for (const int id : SpotPresetOptions::writtenOptionIDs) {
            if (data[id]) set.push_back(id);
        }
        return set;
    };
    const auto options = [](const Json& json) { return SpotPresetOptions(RecordReader(json, "")); };
    EXPECT_THAT(flagsSet(options(test::spotSwitches(false))), ::testing::IsEmpty());
    EXPECT_THAT(flagsSet(options(test::spotSwitches(true))),
                ::testing::ElementsAre(61, 62, 63, 64, 65, 66, 67, 68, 69, 85, 86, 87, 153));
    Json panner = test::spotSwitches(false);
    // Option 64 belongs to two switches. pannerAutomation sets it together with 153 while
    // mainPanAutomation is off, so a switch that is off must not clear what another has set.
    panner["pannerAutomation"] = true;
    EXPECT_THAT(flagsSet(options(panner)), ::testing::ElementsAre(64, 153));
    Json pan = test::spotSwitches(false);
    pan["mainPanAutomation"] = true;
    EXPECT_THAT(flagsSet(options(pan)), ::testing::ElementsAre(64));

    // Even without options the fixed parts are there: eleven characters of text in bytes 110 to
    // 120, a set byte at 154 and a zero in the last of the 201 bytes.
    const Bytes data = SpotPresetOptions::presetData({});
    EXPECT_EQ(std::string(data.begin() + 110, data.begin() + 121), "00:00:00:00");
    EXPECT_EQ(data[200], 0);
    EXPECT_EQ(data[154], 0x5A);
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
