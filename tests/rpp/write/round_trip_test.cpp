#include <cmath>

#include "model/session_forms.hpp"
#include "model/zel/zel_serialization.hpp"
#include "platform/files.hpp"
#include "rpp/map/session.hpp"
#include "sessions.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"

namespace quorvel::rpp::write {
namespace {

/// The sample and the file name, without its extension, of every item that plays a file.
std::multiset<std::pair<int64_t, std::string>> placedItems(const RPPProject& project, int64_t sampleRate) {
    std::multiset<std::pair<int64_t, std::string>> placed;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            if (item.file.empty() || item.isMIDI) continue;
            const std::string name = lastPathComponent(item.file);
            placed.emplace(std::llround(item.position * static_cast<double>(sampleRate)),
                           name.substr(0, name.rfind('.')));
        }
    }
    return placed;
}

int64_t namedMaster(const RPPProject& project) {
    return std::ranges::count(project.tracks, std::string("MASTER"), &RPPTrack::name);
}

std::vector<int64_t> destinations(const std::vector<RPPHWOut>& outputs) {
    return mapped(outputs, [](const RPPHWOut& output) { return output.destination; });
}

RPPProject throughInterchangeFile(const RPPProject& original, const ConversionOptions& options = {}) {
    RPPPreflightReport report;
    const std::string stored = ZelSerialization::encode(map::makeSession(original, std::nullopt, {}, report));
    const ZelSession session = inFlatForm(ZelSerialization::decode(stored).session);
    return parse(RppComposer(session, options).convert());
}

/// The names of the tracks that receive from a track, and of its folder when it feeds that.
std::vector<std::string> listeners(const RPPProject& project, const std::string& name) {
    const auto track = std::ranges::find(project.tracks, name, &RPPTrack::name);
    if (track == project.tracks.end()) return {"missing"};
    const int64_t index = track - project.tracks.begin();
    std::vector<std::string> names;
    if (track->mainSend.enabled) names.emplace_back("main");
    for (const RPPTrack& receiver : project.tracks) {
        if (std::ranges::count(receiver.receives, index, &RPPAuxRecv::sourceTrack)) names.push_back(receiver.name);
    }
    return names;
}

TEST(RoundTrip, ATrackWithoutMainSendIsHeardOnlyThroughItsSends) {
    const RPPProject original =
        parse(replacingAll("<REAPER_PROJECT;"
                           "<TRACK;NAME F;ISBUS 1 1;>;"
                           "<TRACK;NAME Dry;MAINSEND 0 0;>;"
                           "<TRACK;NAME Wet;ISBUS 2 -1;>;"
                           "<TRACK;NAME Lone;MAINSEND 0 0;>;"
                           "<TRACK;NAME Rev;AUXRECV 1 0 1 0;AUXRECV 3 0 1 0;>;"
                           "<TRACK;NAME Dly;AUXRECV 1 0 1 0;AUXRECV 3 0 1 0;>;",
                           ";", "\n"));
    for (const RoutingMode mode : {RoutingMode::direct, RoutingMode::sendReceive}) {
        const RPPProject written = throughInterchangeFile(original, {.routingMode = mode});
        for (const char* name : {"Dry", "Lone"}) {
            EXPECT_THAT(listeners(written, name), testing::ElementsAre("Rev", "Dly")) << name;
        }
    }
}

TEST(Corpus, EveryProjectComesBackThroughItsInterchangeFileWithEveryItemInPlace) {
    SKIP_WITHOUT_CORPUS();
    const LogCapture quiet;
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const RPPProject original = parse(readTextFile(path));
        RPPPreflightReport report;
        const std::string stored = ZelSerialization::encode(map::makeSession(original, parentPath(path), {}, report));
        const ZelSession session = inFlatForm(ZelSerialization::decode(stored).session);
        const RPPProject written = parse(RppComposer(session, {}).convert());

        EXPECT_EQ(written.sampleRate, session.sampleRate) << path;
        // The master plays on its own outputs, not through a folder that holds every track.
        EXPECT_EQ(namedMaster(written), namedMaster(original)) << path;
        if (!session.hardwarePaths.empty()) {
            EXPECT_EQ(destinations(written.masterHardwareOutputs), destinations(original.masterHardwareOutputs))
                << path;
        }
        auto found = placedItems(written, session.sampleRate);
        for (const auto& item : placedItems(original, session.sampleRate)) {
            EXPECT_TRUE(found.extract(item)) << path << ": " << item.second << " at " << item.first;
        }
    }
}

}  // namespace
}  // namespace quorvel::rpp::write
