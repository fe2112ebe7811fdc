#include <fmt/core.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "convert/to_reaper.hpp"
#include "model/bridge.hpp"
#include "model/channel_format.hpp"
#include "model/session_forms.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "rpp/read/media_path.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"
#include "testing/outside_readers.hpp"
#include "testing/wav_files.hpp"
#include "written_session.hpp"

// Each speaker of a surround track plays the same sound on either road and back: Pro Tools keeps a track's channels in
// film order (L C R Ls Rs LFE), REAPER and the files it plays in the order of WAV files (L R C LFE Ls Rs; L R C for
// three channels). Every file
// here holds a constant on each channel, (k + 1) * 1000 for the speaker of the session's channel k, so what a channel
// plays tells which speaker's sound it is.

namespace quorvel {
namespace {

using ::testing::ElementsAreArray;

constexpr const char* formats[] = {"3.0", "5.0", "5.1", "7.1", "7.1.2"};
constexpr int64_t clipLength = 2400;

int32_t speakerValue(size_t sessionChannel) { return static_cast<int32_t>(sessionChannel + 1) * 1000; }

/// What each of the session's channels of the format plays: the value of its own speaker.
std::vector<int32_t> sessionOrder(std::string_view format) {
    std::vector<int32_t> values;
    for (size_t channel = 0; channel < reaperChannelOrder(format).size(); ++channel) {
        values.push_back(speakerValue(channel));
    }
    return values;
}

/// What each of REAPER's channels of the format plays: the value of the speaker that REAPER keeps there.
std::vector<int32_t> reaperOrder(std::string_view format) {
    const std::span<const int64_t> order = reaperChannelOrder(format);
    std::vector<int32_t> values(order.size());
    for (size_t channel = 0; channel < order.size(); ++channel) {
        values[static_cast<size_t>(order[channel])] = speakerValue(channel);
    }
    return values;
}

/// What each channel of a session's track of the format is to play: a clip named after the channel's speaker, which
/// plays that speaker's sound.
std::vector<std::string> speakersOfSession(std::string_view format) {
    const std::vector<std::string> suffixes = splitMonoSuffixes(std::ssize(reaperChannelOrder(format)));
    std::vector<std::string> speakers;
    for (size_t channel = 0; channel < suffixes.size(); ++channel) {
        speakers.push_back(fmt::format("{} {}", suffixes[channel], speakerValue(channel)));
    }
    return speakers;
}

/// The file that a name of ptx-facts stands for, in the first of the folders that holds it.
std::string fileIn(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders) {
        if (fileExists(joinPath(folder, name))) return joinPath(folder, name);
    }
    ADD_FAILURE() << name << " lies in none of the folders";
    return {};
}

/// What each channel of the session's track Surround plays, as the reader written apart from ours finds its clips: the
/// ending of its clip's name after the recording's and the value of the file's channel that the clip plays.
std::vector<std::string> heardInSession(const std::string& session, const std::vector<std::string>& folders) {
    const Json facts = test::outsideFacts(session);
    if (facts.is_null()) return {};
    const Json& tracks = facts.at("timeline").at("tracks");
    const auto track = std::ranges::find(tracks, Json("Surround"), [](const Json& found) { return found.at("name"); });
    if (track == tracks.end()) {
        ADD_FAILURE() << session << " has no track Surround";
        return {};
    }
    std::vector<std::string> heard;
    for (const Json& clip : track->at("clips")) {
        const size_t channel = clip.at("channel");
        const size_t fileChannel = clip.at("sourceChannel");
        const std::string name = clip.at("name");
        if (heard.size() <= channel) heard.resize(channel + 1);
        heard[channel] = fmt::format("{} {}", name.substr(std::min(name.find('.'), name.size())),
                                     test::readChannelValues(fileIn(folders, clip.at("sourceFile"))).at(fileChannel));
    }
    return heard;
}

/// The project's one item, which must play all of its file: the file's path and what each of its channels holds.
std::pair<std::string, std::vector<int32_t>> heardInProject(const std::string& project) {
    const auto tracks = readProject(project).tracks;
    if (tracks.size() != 1 || tracks.front().items.size() != 1) {
        ADD_FAILURE() << project << " holds other than one item";
        return {};
    }
    const rpp::read::RPPItem& item = tracks.front().items.front();
    EXPECT_EQ(item.channelMode, reaperChannelModes::normal);
    const std::string file = rpp::read::resolveMediaPath(item.file, folderOf(project));
    return {file, test::readChannelValues(file)};
}

/// A session of one track of the format, written as a session from an interchange file is: from clips that each lie
/// on one of its channels, or from clips of all its channels in the pooled form.
std::string writeHubSession(const std::string& path, std::string_view format, const std::vector<ZelNestedClip>& clips,
                            const std::vector<std::string>& files, const std::string& folder) {
    ZelSession session{.sampleRate = 48000};
    for (const std::string& file : files) session.poolFiles.push_back({.path = joinPath(folder, file), .name = file});
    ZelTrack& track = session.tracks.emplace_back(ZelTrack{.fromOrderedTracks = true, .kind = ZelTrackKind::audio});
    track.name = "Surround";
    track.format = format;
    track.clips = clips;
    const PTXJob job{.output = path};
    RPPPreflightReport report;
    const bool isPooled = !clips.front().chanTargetLane;
    writePTXFromSpec(
        makePTXSessionSpec(isPooled ? ZelPooledSession{std::move(session)} : inPooledForm(std::move(session), folder)),
        job, report);
    return path;
}

/// A clip of "Room.wav" whose channels each play that of the file on the same channel of the track.
std::vector<ZelNestedClip> clipOfChannelsInOrder(int64_t channels) {
    std::vector<ZelNestedClip> clips;
    for (int64_t channel = 0; channel < channels; ++channel) {
        clips.push_back({.name = "Room",
                         .sourceFile = "Room.wav",
                         .end = clipLength,
                         .chanTargetLane = channel,
                         .chanSourceStart = channel});
    }
    return clips;
}

std::string writeProject(const std::string& session, const std::string& project) {
    convertPTXToRPP({.input = session, .output = project});
    return project;
}

// A REAPER item of a whole file on a surround track plays in Pro Tools each speaker's channel of the file on that
// speaker's channel of the track, and comes back playing the same file as it is.
TEST(ChannelOrder, AREAPERFilePlaysEachSpeakerOnItsOwnChannelInProTools) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string format : formats) {
        SCOPED_TRACE(format);
        const LogCapture quiet;
        const TemporaryDirectory folder;
        const std::vector<int32_t> order = reaperOrder(format);
        test::writeWav(folder / "source/media/Room.wav", {.channelValues = order, .frames = clipLength});
        writeFileAtomically(folder / "source/Room.rpp",
                            fmt::format("<REAPER_PROJECT 0.1 \"7.0/linux-x86_64\" 1700000000\n  SAMPLERATE 48000 0 0\n"
                                        "  <TRACK\n    NAME Surround\n    NCHAN {}\n    <ITEM\n      POSITION 0\n"
                                        "      LENGTH 0.05\n      <SOURCE WAVE\n        FILE \"media/Room.wav\"\n"
                                        "      >\n    >\n  >\n>\n",
                                        order.size()));
        const std::string session = test::writeSession(folder / "source/Room.rpp", folder / "session/Room.ptx");
        EXPECT_THAT(heardInSession(session, {folder / "source/media"}), ElementsAreArray(speakersOfSession(format)));

        const auto [file, heard] = heardInProject(writeProject(session, folder / "back/Room.rpp"));
        EXPECT_EQ(file, folder / "source/media/Room.wav");
        EXPECT_THAT(heard, ElementsAreArray(order));
    }
}

// A Pro Tools clip of an interleaved file in the session's order, or of a split-mono file on each channel, plays in
// REAPER each speaker's sound on REAPER's channel of that speaker, from a copy in that order or from the merged file,
// and comes back to the same channels of a session.
TEST(ChannelOrder, AProToolsClipPlaysEachSpeakerOnItsOwnChannelInREAPERAndBack) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string format : formats) {
        for (const bool splitMono : {false, true}) {
            SCOPED_TRACE(fmt::format("{}{}", format, splitMono ? " split-mono" : ""));
            const LogCapture quiet;
            const TemporaryDirectory folder;
            const std::vector<int32_t> values = sessionOrder(format);
            std::vector<std::string> files;
            std::vector<ZelNestedClip> clips;
            if (splitMono) {
                const std::vector<std::string> suffixes = splitMonoSuffixes(std::ssize(values));
                for (size_t channel = 0; channel < values.size(); ++channel) {
                    files.push_back("Room" + suffixes[channel] + ".wav");
                    test::writeWav(folder / ("sources/" + files.back()), {.channelValues = {values[channel]}});
                }
                // Split-mono files of every width reach the session as the sides of one clip of all its channels.
                ZelNestedClip& clip =
                    clips.emplace_back(ZelNestedClip{.name = "Room", .sourceFile = files.front(), .end = clipLength});
                clip.setSourceCount(std::ssize(values));
            } else {
                files.push_back("Room.wav");
                test::writeWav(folder / "sources/Room.wav", {.channelValues = values});
                clips = clipOfChannelsInOrder(std::ssize(values));
            }
            const std::string session =
                writeHubSession(folder / "session/Room.ptx", format, clips, files, folder / "sources");
            const std::vector<std::string> folders{folder / "sources", folder / "session/Audio Files"};
            ASSERT_THAT(heardInSession(session, folders), ElementsAreArray(speakersOfSession(format)));

            const std::string project = writeProject(session, folder / "project/Room.rpp");
            const auto [file, heard] = heardInProject(project);
            if (!splitMono) {
                EXPECT_EQ(lastPathComponent(file), "Room_" + format + ".wav");
            }
            EXPECT_THAT(heard, ElementsAreArray(reaperOrder(format)));

            const std::string back = test::writeSession(project, folder / "back/Room.ptx");
            EXPECT_THAT(heardInSession(back, {folderOf(file)}), ElementsAreArray(speakersOfSession(format)));
        }
    }
}

// A Pro Tools clip of an interleaved file on some of a surround track's channels plays each speaker's sound on REAPER's
// channel of that speaker, and nothing on those of the speakers that it leaves out.
TEST(ChannelOrder, AProToolsClipOnSomeChannelsPlaysEachOnItsOwnSpeakerInREAPER) {
    SKIP_WITHOUT_OUTSIDE_READERS();
    for (const std::string format : formats) {
        const int64_t channels = std::ssize(reaperChannelOrder(format));
        for (const int64_t left : {int64_t{0}, int64_t{1}, channels - 1}) {
            SCOPED_TRACE(fmt::format("{} without channel {}", format, left));
            const LogCapture quiet;
            const TemporaryDirectory folder;
            test::writeWav(folder / "sources/Room.wav", {.channelValues = sessionOrder(format)});
            std::vector<ZelNestedClip> clips = clipOfChannelsInOrder(channels);
            clips.erase(clips.begin() + left);
            const std::string session =
                writeHubSession(folder / "session/Room.ptx", format, clips, {"Room.wav"}, folder / "sources");
            std::vector<std::string> expected = speakersOfSession(format);
            expected[static_cast<size_t>(left)].clear();
            // What is heard ends with the last channel that a clip lies on.
            if (expected.back().empty()) expected.pop_back();
            const std::vector<std::string> folders{folder / "sources", folder / "session/Audio Files"};
            ASSERT_THAT(heardInSession(session, folders), ElementsAreArray(expected));

            std::vector<int32_t> played = reaperOrder(format);
            played[static_cast<size_t>(reaperChannelOrder(format)[static_cast<size_t>(left)])] = 0;
            EXPECT_THAT(heardInProject(writeProject(session, folder / "project/Room.rpp")).second,
                        ElementsAreArray(played));
        }
    }
}

// A clip whose file is gone plays it in REAPER as it is, where the file will be found, and the run says that the file
// is offline and that the item plays its channels in the file's order.
TEST(ChannelOrder, AClipWhoseFileIsGoneStaysOnItAndIsNamed) {
    const LogCapture quiet;
    const TemporaryDirectory folder;
    test::writeWav(folder / "sources/Room.wav", {.channelValues = sessionOrder("5.1")});
    const std::string session =
        writeHubSession(folder / "session/Room.ptx", "5.1", clipOfChannelsInOrder(6), {"Room.wav"}, folder / "sources");
    for (const std::string& file : {folder / "sources/Room.wav", folder / "session/Audio Files/Room.wav"}) {
        std::filesystem::remove(file);
    }

    const RPPResult result = convertPTXToRPP({.input = session, .output = folder / "project/Room.rpp"});
    const auto tracks = readProject(folder / "project/Room.rpp").tracks;
    ASSERT_THAT(tracks, ::testing::SizeIs(1));
    ASSERT_THAT(tracks.front().items, ::testing::SizeIs(1));
    EXPECT_EQ(lastPathComponent(tracks.front().items.front().file), "Room.wav");
    EXPECT_THAT(result.offlineFiles, ::testing::ElementsAre(::testing::HasSubstr("Room.wav")));
    EXPECT_THAT(result.warnings,
                ::testing::Contains(::testing::HasSubstr("REAPER plays that file's channels in order")));
}

}  // namespace
}  // namespace quorvel
