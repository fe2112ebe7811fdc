#include <fmt/core.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"

// Every real session through a REAPER project and back, as a user runs it, measured by the reader written apart from
// ours.

namespace quorvel {
namespace {

using Facts = std::map<std::string, int64_t>;  // How often each fact occurs.

/// "Vox.L" and channel 0 for "Vox.L.wav": a split-mono file names its channel, which a merged file counts.
std::string fileAndChannel(const Json& clip) {
    std::string file = clip.value("sourceFile", "");
    int64_t channel = clip.value("sourceChannel", 0);
    for (const char* extension : {".wav", ".WAV", ".aif", ".aiff", ".AIF"}) {
        if (file.ends_with(extension)) file.resize(file.size() - std::string_view(extension).size());
    }
    for (const auto& [suffix, index] : {std::pair{".L", 0}, std::pair{".R", 1}}) {
        if (file.ends_with(suffix)) {
            file.resize(file.size() - 2);
            channel = index;
        }
    }
    return fmt::format("{}:{}", file, channel);
}

std::string number(const Json& value, int digits) {
    if (!value.is_number()) return value.dump();
    const double scale = std::pow(10, digits);
    return fmt::format("{}", std::round(value.get<double>() * scale) / scale + 0.0);  // no "-0"
}

/// What a user would notice: each clip, fade, marker, MIDI clip, and volume and pan point.
Facts factsOf(const Json& facts) {
    Facts found;
    const auto add = [&](const std::string& fact) { ++found[fact]; };
    const Json& timeline = facts["timeline"];
    for (const Json& track : timeline["tracks"]) {
        const std::string name = track["name"];
        for (const Json& clip : track["clips"]) {
            add(fmt::format("clip '{}' ch{} {}-{} from {} of {} muted {} gain {}", name, clip["channel"].dump(),
                            clip["start"].dump(), clip["end"].dump(), clip["sourceIn"].dump(), fileAndChannel(clip),
                            clip["muted"].dump(), number(clip.value("gainDB", Json(0.0)), 1)));
        }
        for (const Json& fade : track["fades"]) {
            add(fmt::format("{} '{}' ch{} {}+{}", fade["kind"].get<std::string>(), name, fade["channel"].dump(),
                            fade["start"].dump(), fade["length"].dump()));
        }
    }
    for (const Json& marker : timeline["markers"]) {
        add(fmt::format("marker '{}' {}", marker["name"].get<std::string>(), marker["position"].dump()));
    }
    for (const Json& clip : timeline["midiClips"]) {
        add(fmt::format("MIDI clip '{}' {}-{} notes {}", clip["track"].get<std::string>(), clip["start"].dump(),
                        clip["end"].dump(), clip["notes"].size()));
    }
    for (const Json& track : facts["mixer"]["tracks"]) {
        for (const char* lane : {"volume", "pan", "panR"}) {
            if (!track.contains(lane) || !track[lane].is_array()) continue;
            for (const Json& point : track[lane]) {
                add(fmt::format("{} '{}' {} {}", lane, track["name"].get<std::string>(), point[0].dump(),
                                number(point[1], 1)));
            }
        }
    }
    return found;
}

/// The facts of `from` that `to` lacks, each as often as it lacks it.
std::vector<std::string> missingFrom(const Facts& from, const Facts& to) {
    std::vector<std::string> missing;
    for (const auto& [fact, count] : from) {
        const auto found = to.find(fact);
        const int64_t there = found == to.end() ? 0 : found->second;
        for (int64_t i = there; i < count; ++i) missing.push_back(fact);
    }
    return missing;
}

int64_t countOf(const Facts& facts) {
    int64_t total = 0;
    for (const auto& [fact, count] : facts) total += count;
    return total;
}

bool isAbout(const std::string& fact, std::string_view kind) { return fact.starts_with(kind); }

/// How many facts each session keeps at least, so that none that holds is lost again.
const std::map<std::string, int64_t> leastKept{
    {"v10.3-one-clip", 3}, {"v12.8-midi", 11},     {"v2018.10-spotting", 39},
    {"v2019.6-fades", 22}, {"v2019.6-groups", 19}, {"v2019.6-playlists", 8},
    {"v2020.9-song", 119}, {"v2021.3-film", 969},  {"v2024.10-drums", 43},
};

/// Takes the session at `path` to `between` and back to `session`.
using Road = void (*)(const std::string& path, const std::string& between, const std::string& session);

/// How many of its facts a session keeps, and how many it has.
struct Kept {
    int64_t kept = 0;
    int64_t total = 0;
};

/// Takes every real session along `road` and back, prints what each keeps, and returns what each kept.
std::map<std::string, Kept> keptAlong(Road road, std::string_view betweenExtension) {
    std::map<std::string, Kept> keptBySession;
    int64_t total = 0;
    int64_t kept = 0;
    std::vector<std::string> written;
    const TemporaryDirectory folder;
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const std::string name = fileStem(lastPathComponent(path));
        const std::string between = folder / fmt::format("{}/{}.{}", name, name, betweenExtension);
        const std::string session = folder / (name + "/back/" + name + ".ptx");
        std::filesystem::create_directories(parentPath(session));
        road(path, between, session);
        if (::testing::Test::HasFatalFailure()) return {};
        written.push_back(session);

        const Facts before = factsOf(test::outsideFacts(path));
        const Facts after = factsOf(test::outsideFacts(session));
        const std::vector<std::string> lost = missingFrom(before, after);
        const std::vector<std::string> gained = missingFrom(after, before);
        total += countOf(before);
        kept += countOf(before) - std::ssize(lost);
        keptBySession[name] = {countOf(before) - std::ssize(lost), countOf(before)};
        fmt::print("{}: kept {} of {} facts\n", name, countOf(before) - std::ssize(lost), countOf(before));
        for (const std::string& fact : lost) fmt::print("  lost   {}\n", fact);
        for (const std::string& fact : gained) fmt::print("  gained {}\n", fact);

        // Every crossfade comes back where it was, and none is made of a split-mono pair.
        for (const std::string& fact : lost) EXPECT_FALSE(isAbout(fact, "crossfade")) << name << ": lost " << fact;
        for (const std::string& fact : gained) {
            EXPECT_FALSE(isAbout(fact, "crossfade")) << name << ": gained " << fact;
        }
    }
    fmt::print("kept {} of {} facts\n", kept, total);
    // The clip lists and the fades are sound; what the checker still finds elsewhere is printed.
    for (const std::string& fault : test::ptxInspectFaults(written)) {
        fmt::print("  fault  {}\n", fault);
        for (const char* block : {"0x1050", "0x1052", "0x2630", "0x262f"}) {
            EXPECT_EQ(fault.find(block), std::string::npos) << fault;
        }
    }
    return keptBySession;
}

void expectRun(const std::vector<std::string>& arguments) {
    const ProcessResult run = test::runQuorvel(arguments);
    ASSERT_TRUE(run.succeeded()) << joined(arguments, " ") << ": " << run.output << run.errors;
}

TEST(FactsRoundTrip, RealSessionsKeepTheirFactsThroughAREAPERProject) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const auto kept = keptAlong(
        [](const std::string& path, const std::string& project, const std::string& session) {
            expectRun({"--convert", path, project});
            expectRun({"--convert", project, session});
        },
        "rpp");
    for (const auto& [name, count] : kept) {
        if (const int64_t* least = findValue(leastKept, name)) {
            EXPECT_GE(count.kept, *least) << name;
        }
    }
}

// The interchange file is our own, so it keeps every fact.
TEST(FactsRoundTrip, RealSessionsKeepEveryFactThroughAnInterchangeFile) {
    SKIP_WITHOUT_CORPUS();
    SKIP_WITHOUT_OUTSIDE_READERS();
    const auto kept = keptAlong(
        [](const std::string& path, const std::string& interchange, const std::string& session) {
            expectRun({"--export-zel", path, interchange});
            expectRun({"--import-zel", interchange, session, "--no-standalone"});
        },
        "zel");
    // A written session holds no master fader, so its level stays behind. And the song's one MIDI clip starts before
    // the session does, where its end is rounded to another sample than in the session it came from.
    const std::map<std::string, int64_t> shortOf{{"v2020.9-song", 2}, {"v2024.10-drums", 1}};
    for (const auto& [name, count] : kept) {
        const int64_t* short_ = findValue(shortOf, name);
        EXPECT_GE(count.kept, count.total - (short_ ? *short_ : 0)) << name;
    }
}

}  // namespace
}  // namespace quorvel
