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
