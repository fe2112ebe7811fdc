// Real REAPER projects taken to Pro Tools and back with the program, as a user would.

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "convert/session_files.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "rpp/read/media_path.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"

namespace quorvel {
namespace {

using rpp::RPPItem;
using rpp::RPPProject;
using rpp::RPPTrack;

/// A file's name without its folder and without the extension of a media file, which a file that is not there may
/// come back without.
std::string fileStem(const std::string& path) {
    std::string name = lastPathComponent(path);
    const size_t dot = name.rfind('.');
    static const std::set<std::string, std::less<>> extensions{"wav", "mp3", "flac", "aif", "aiff", "ogg", "m4a",
                                                               "w64", "caf", "bwf",  "mov", "mp4",  "mxf", "rf64"};
    if (dot != std::string::npos && extensions.contains(asciiLowercased(name.substr(dot + 1)))) name.resize(dot);
    return name;
}

/// One recording that an item can play, in samples: each take of an item counts once.
struct Placed {
    std::string track;
    std::string file;
    int64_t position, length, offset;
    bool plays;  ///< The item's active take on a lane that plays.

    std::string text() const {
        return fmt::format("{} '{}' at {} for {} from {}{}", track, file, position, length, offset,
                           plays ? "" : " (not playing)");
    }
};

bool lanePlays(const RPPTrack& track, const RPPItem& item) {
    if (track.freeMode != rpp::freeModes::fixedLanes || track.laneNames.size() < 2) return true;
    return item.lane >= 0 && item.lane < 32 && (track.laneSolo >> item.lane & 1) != 0;
}

std::vector<Placed> placedTakes(const RPPProject& project) {
    const auto samples = [&](double seconds) {
        return std::llround(seconds * static_cast<double>(project.sampleRate));
    };
    std::vector<Placed> placed;
    for (size_t number = 1; number <= project.tracks.size(); ++number) {
        const RPPTrack& track = project.tracks[number - 1];
        // REAPER shows a track without a name by its number, and Pro Tools gives it that name.
        const std::string name = track.name.empty() ? fmt::format("Track {}", number) : track.name;
        for (const RPPItem& item : track.items) {
            if (item.isMIDI) continue;
            for (size_t index = 0; index < item.takes.size(); ++index) {
                const rpp::RPPTake& take = item.takes[index];
                if (take.file.empty()) continue;
                placed.push_back({name, fileStem(take.file), samples(item.position), samples(item.length),
                                  samples(take.startOffset),
                                  static_cast<int64_t>(index) == item.activeTakeIndex && lanePlays(track, item)});
            }
        }
    }
    return placed;
}

bool withinASample(int64_t a, int64_t b) { return std::abs(a - b) <= 1; }

bool sameTake(const Placed& a, const Placed& b) {
    return a.track == b.track && a.file == b.file && a.plays == b.plays && withinASample(a.position, b.position) &&
           withinASample(a.length, b.length) && withinASample(a.offset, b.offset);
}

/// The takes of `before` that `after` holds too, and a line for each of the others.
std::pair<int64_t, std::vector<std::string>> compareTakes(const std::vector<Placed>& before,
                                                          std::vector<Placed> after) {
    int64_t kept = 0;
    std::vector<std::string> differences;
    std::vector<const Placed*> lost;
    for (const Placed& take : before) {
        const auto found = std::ranges::find_if(after, [&](const Placed& other) { return sameTake(take, other); });
        if (found == after.end()) {
            lost.push_back(&take);
        } else {
            ++kept;
            after.erase(found);
        }
    }
    for (const Placed* take : lost) {
        // The nearest of what is left that plays the same file names what changed.
        const auto nearest = std::ranges::min_element(after, {}, [&](const Placed& other) {
            return std::tuple(other.file != take->file, other.track != take->track,
                              std::abs(other.position - take->position));
        });
        const bool near = nearest != after.end() && nearest->file == take->file;
        differences.push_back(fmt::format("{} came back as {}", take->text(), near ? nearest->text() : "nothing"));
        if (near) after.erase(nearest);
    }
    for (const Placed& extra : after) differences.push_back(fmt::format("{} is new", extra.text()));
    return {kept, differences};
}

std::vector<int64_t> markerSamples(const RPPProject& project) {
    std::vector<int64_t> positions;
    for (const rpp::RPPMarker& marker : project.markers) {
        if (!marker.isRegion)
            positions.push_back(std::llround(marker.position * static_cast<double>(project.sampleRate)));
    }
    std::ranges::sort(positions);
    return positions;
}

std::vector<int64_t> markerSamples(const Json& facts) {
    std::vector<int64_t> positions;
    for (const Json& marker : facts["timeline"]["markers"]) positions.push_back(marker["position"].get<int64_t>());
    std::ranges::sort(positions);
    return positions;
}

/// Beside a copy of the project, a silent stand-in for each WAV file that it plays, long enough for every take of
/// it, written without its samples. Returns the copy.
std::string withStandIns(const std::string& path, const std::string& folder) {
    createDirectories(folder);
    const std::string copy = joinPath(folder, lastPathComponent(path));
    writeFileAtomically(copy, readFile(path));
    const RPPProject project = readProject(copy);
    std::map<std::string, double> lengths;
    for (const RPPTrack& track : project.tracks) {
        for (const RPPItem& item : track.items) {
            for (const rpp::RPPTake& take : item.takes) {
                if (!take.file.ends_with(".wav") && !take.file.ends_with(".WAV")) continue;
                // A file of another machine is looked for beside the project.
                const std::string file =
                    take.file.find(':') == std::string::npos ? take.file : lastPathComponent(take.file);
                double& length = lengths[rpp::resolveMediaPath(file, folder)];
                length = std::max(length, take.startOffset + item.length);
            }
        }
    }
    constexpr int channels = 2;
    constexpr int bytesPerFrame = channels * 2;
    for (const auto& [file, seconds] : lengths) {
        test::writeWav(file, {.channelValues = std::vector<int32_t>(channels),
                              .frames = 0,
                              .sampleRate = project.sampleRate,
                              .bitDepth = 16});
        const int64_t dataSize = (std::llround(seconds * static_cast<double>(project.sampleRate)) + 1) * bytesPerFrame;
        Bytes header = readFile(file);
        writeField(header, Field<uint32_t>{4}, static_cast<uint32_t>(36 + dataSize));
        writeField(header, Field<uint32_t>{40}, static_cast<uint32_t>(dataSize));
        writeFileAtomically(file, header);
        std::filesystem::resize_file(file, header.size() + dataSize);
    }
    return copy;
}

TEST(ReaperRoundTrip, RealProjectsKeepEveryTakeThroughAProToolsSession) {
    SKIP_WITHOUT_CORPUS();
    int64_t kept = 0;
    int64_t total = 0;
    for (const std::string& path : test::corpusFiles("rpp", "rpp")) {
        const TemporaryDirectory folder;
        const std::string session = folder / "session/Mix.ptx";
        const std::string back = folder / "back/Mix.rpp";
        createDirectories(folderOf(back));
        const std::string project = withStandIns(path, folder / "source");
        ASSERT_TRUE(test::runQuorvel({"--convert", project, session}).succeeded()) << path;
        ASSERT_TRUE(test::runQuorvel({"--convert", session, back}).succeeded()) << path;

        const RPPProject original = readProject(path);
        const auto before = placedTakes(original);
        const auto [count, differences] = compareTakes(before, placedTakes(readProject(back)));
        kept += count;
        total += std::ssize(before);
        std::cout << fmt::format("{}: {} of {} takes kept\n", lastPathComponent(path), count, before.size());
        for (const std::string& difference : differences) std::cout << "  " << difference << "\n";
        EXPECT_THAT(differences, testing::IsEmpty()) << path;

        if (test::haveOutsideReaders()) {
            const Json facts = test::outsideFacts(session);
            if (facts.is_null()) continue;
            EXPECT_EQ(markerSamples(facts), markerSamples(original)) << path;
        }
    }
    std::cout << fmt::format("{} of {} takes kept\n", kept, total);
}

std::vector<int64_t> pointPositions(const Json& facts, const std::string& track, const std::string& lane) {
    std::vector<int64_t> positions;
    for (const Json& mixed : facts["mixer"]["tracks"]) {
        if (mixed["name"] != track) continue;
        for (const Json& point : mixed[lane]) positions.push_back(point[0].get<int64_t>());
    }
    return positions;
}

// REAPER writes seconds with up to 16 digits, so a time on a sample may be read a hair before it.
TEST(ReaperRoundTrip, TimesBetweenSamplesGoToTheNearestInTheSession) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    const TemporaryDirectory folder;
    test::writeWav(folder / "source/vox.wav", {.frames = 44100 * 100, .sampleRate = 44100, .bitDepth = 16});
    const std::string project = folder / "source/Times.rpp";
    writeFileAtomically(project, asBytes(R"(<REAPER_PROJECT 0.1 "7.0/linux-x86_64" 1700000000
  SAMPLERATE 44100 0 0
  TEMPO 120 4 4
  MARKER 1 22.62784580498866 Cue 0 0 1 R
  <TRACK
    NAME Vox
    NCHAN 1
    <VOLENV2
      ACT 1 -1
      PT 0 1 0
      PT 74.12968253968253 0.5 0
    >
    <PANENV2
      ACT 1 -1
      PT 0 0 0
      PT 74.12968253968253 0.5 0
    >
    <ITEM
      POSITION 1
      LENGTH 80
      FADEIN 1 0.0226757369614512 0 1 0 0 0
      FADEOUT 1 0 0 1 0 0 0
      <SOURCE WAVE
        FILE "vox.wav"
      >
    >
  >
>
)"));
    const std::string session = folder / "session/Times.ptx";
    ASSERT_TRUE(test::runQuorvel({"--convert", project, session}).succeeded());

    const Json facts = test::outsideFacts(session);
    ASSERT_FALSE(facts.is_null());
    EXPECT_EQ(markerSamples(facts), std::vector<int64_t>{997888});
    EXPECT_THAT(pointPositions(facts, "Vox", "volume"), testing::Contains(3269119));
    EXPECT_THAT(pointPositions(facts, "Vox", "pan"), testing::Contains(3269119));
    std::vector<int64_t> fadeIns;
    for (const Json& track : facts["timeline"]["tracks"]) {
        for (const Json& fade : track["fades"]) {
            if (fade["kind"] == "fade_in") fadeIns.push_back(fade["length"].get<int64_t>());
        }
    }
    EXPECT_EQ(fadeIns, std::vector<int64_t>{1000});
}

}  // namespace
}  // namespace quorvel
