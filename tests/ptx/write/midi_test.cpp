/*
 * Writes MIDI clips, playlists, controllers and mute lanes into sessions and checks what comes
 * back. Each test fills a spec, lets buildChecked make an image and a log, and reads the image
 * back into the model. Positions go in as ticks and come out as samples, so the expected values
 * are converted with samplesPerBeat.
 */
#include "ptx/write/built_session.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using test::buildChecked;
using test::trackSpec;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t beat = ticksPerQuarterNote;
// Half a second at 48 kHz, so it holds for a tempo of 120 bpm only; the test that changes the
// tempo doubles it for 60 bpm.
constexpr int64_t samplesPerBeat = 24000;

// The clip holds a single note at its start, half a beat long, whose pitch tells the clips apart
// when they are read back.
ZelMIDIClip clip(std::string name, int64_t position, int64_t pitch, int64_t length = beat) {
    return {std::move(name), position, length, false, {{0, pitch, beat / 2, 100}}, {}};
}

/// Tracks without clips and tracks with playlists stand in front of those that must not get their clips.
PTXSessionSpec band() {
    auto spec = test::sessionOf({trackSpec("Audio"), trackSpec("Zombies & Co", ZelTrackKind::midi),
                                 trackSpec("Keys", ZelTrackKind::instrument), trackSpec("Bass", ZelTrackKind::midi)});
    // Three clips share the name X. Two have the same content and the one in the playlist has
    // another pitch, so the writer has to tell them apart by more than the name.
    spec.tracks[2].commonExtras.edit().midiClips = {clip("X", 0, 60), clip("X", 2 * beat, 60)};
    spec.tracks[2].commonExtras.edit().midiPlaylists = {{"Take 2", {clip("X", 0, 62)}}};
    spec.tracks[3].commonExtras.edit().midiClips = {clip("", beat, 40)};
    return spec;
}

// Gives each clip as "playlist/name at beat: first pitch", with nothing in place of a missing
// name. The division drops fractions of a beat, and a clip without notes throws.
std::vector<std::string> clipsOf(const ZelTrack& track) {
    return mapped(track.clips, [](const ZelNestedClip& each) {
        return fmt::format("{}/{} at {}: {}", each.playlistName.value_or(""), each.name.value_or(""),
                           each.start / samplesPerBeat, each.extras->midiNotes.value().at(0).pitch);
    });
}

TEST(MIDIWriter, EachTrackPlaysItsOwnClips) {
    const auto built = buildChecked(band());
    const auto tracks = built.readBack().tracks;
    EXPECT_THAT(clipsOf(tracks.at(1)), ElementsAre());
    // Once a track has a second playlist, its main clips carry the track's name as their playlist.
    // The clip with the other content is renamed X-2, and the unnamed clip on Bass becomes MIDI.
    EXPECT_THAT(clipsOf(tracks.at(2)),
                ::testing::UnorderedElementsAre("Keys/X at 0: 60", "Keys/X at 2: 60", "Take 2/X-2 at 0: 62"));
    EXPECT_THAT(clipsOf(tracks.at(3)), ElementsAre("/MIDI at 1: 40"));
    // Four clips need three regions because the two equal ones share theirs. The four timelines
    // match the three MIDI and instrument tracks plus Take 2.
    EXPECT_EQ(requireBlock(built.image, ContentType::midiRegions).read(listCount), 3U);
    EXPECT_EQ(requireBlock(built.image, ContentType::midiTimelines).read(listCount), 4U);
}

TEST(MIDIWriter, SkipAttachLeavesThePlaylistsOut) {
    const test::ScopedVariable skip("SKIP_ATTACH", "");
    const auto tracks = buildChecked(band()).readBack().tracks;
    // With Take 2 left out, the main clips have no playlist name any more.
    EXPECT_THAT(clipsOf(tracks.at(2)), ElementsAre("/X at 0: 60", "/X at 2: 60"));
    EXPECT_THAT(clipsOf(tracks.at(3)), ElementsAre("/MIDI at 1: 40"));
}

TEST(MIDIWriter, ContentOfALongClipReadsBack) {
    auto spec = test::sessionOf({trackSpec("Pad", ZelTrackKind::midi)});
    // The clip starts five ticks too early: it is moved to 0 and the log says so, but its length
    // must stay 5000 beats. The second note ends at beat 4900, and the bends are the two ends of
    // the 14-bit range.
    ZelMIDIClip pad = clip("Pad", -5, 48, 5000 * beat);
    pad.muted = true;
    pad.notes.push_back({100 * beat, 127, 4800 * beat, 1});
    pad.controllers = {{midiControllerType::pitchBend, 0, 0, {{0, -8192}, {beat, 8191}}},
                       {midiControllerType::controlChange, 7, 0, {{beat, 127}}}};
    spec.tracks[0].commonExtras.edit().midiClips = {pad};
    const auto built = buildChecked(spec);

    const ZelNestedClip read = built.readBack().tracks.at(0).clips.at(0);
    EXPECT_EQ(read.start, 0);
    EXPECT_EQ(read.extras->midiLengthTicks, pad.lengthTick);
    EXPECT_EQ(read.extras->midiNotes, pad.notes);
    EXPECT_EQ(read.extras->midiControllers, pad.controllers);
    EXPECT_TRUE(read.muted);
    EXPECT_THAT(built.log, HasSubstr("negative ticks"));
}

// A session knows no channels and holds one lane for each controller: a controller sent on two channels is one lane of
// all its events, in their order, beside the other controllers.
TEST(MIDIWriter, AControllerOnSeveralChannelsIsOneLane) {
    auto spec = test::sessionOf({trackSpec("Pad", ZelTrackKind::midi)});
    ZelMIDIClip pad = clip("Pad", 0, 48);
    // Controller 64 comes in two parts whose events interleave: 0 and 1/2 beat on one channel, 1/4
    // and 1 on the other. They must come back merged by time, and the channel of controller 7 as
    // 0.
    pad.controllers = {{midiControllerType::controlChange, 64, 0, {{0, 127}, {beat / 2, 0}}},
                       {midiControllerType::controlChange, 7, 1, {{0, 90}}},
                       {midiControllerType::controlChange, 64, 1, {{beat / 4, 127}, {beat, 0}}}};
    spec.tracks[0].commonExtras.edit().midiClips = {pad};
    const auto read = buildChecked(spec).readBack().tracks.at(0).clips.at(0).extras->midiControllers.value();
    EXPECT_THAT(
        read, ElementsAre(
                  ZelMIDIController{
                      midiControllerType::controlChange, 64, 0, {{0, 127}, {beat / 4, 127}, {beat / 2, 0}, {beat, 0}}},
                  ZelMIDIController{midiControllerType::controlChange, 7, 0, {{0, 90}}}));
}

TEST(MIDIWriter, APitchBendBeyondWhatAnEventHoldsIsClamped) {
    auto spec = test::sessionOf({trackSpec("Pad", ZelTrackKind::midi)});
    ZelMIDIClip pad = clip("Pad", 0, 48);
    // The low 32 bits of this value are all zero, so narrowing it before clamping would give a
    // centred bend instead of 8191.
    pad.controllers = {{midiControllerType::pitchBend, 0, 0, {{0, int64_t{1} << 40}}}};
    spec.tracks[0].commonExtras.edit().midiClips = {pad};
    const auto read = buildChecked(spec).readBack().tracks.at(0).clips.at(0).extras->midiControllers.value();
    ASSERT_EQ(read.size(), 1u);
    // Read back, it is the most that a bend goes to.
    EXPECT_THAT(read[0].breakpoints, ElementsAre(MIDIBreakpoint{0, 8191}));
}

TEST(MIDIWriter, MuteLaneGoesToItsOwnTrackEvenWithoutClips) {
    PTXSessionSpec spec = band();
    spec.tracks[1].mute = {{{0, 1}, {2 * beat, 0}}};
    const auto tracks = buildChecked(spec).readBack().tracks;
    EXPECT_THAT(tracks.at(1).extras->mute.value(),
                ElementsAre(MutePoint{0, true}, MutePoint{2 * samplesPerBeat, false}));
    // A missing lane passes as well, since Each accepts an empty list; what matters is that Keys
    // has no muted point.
    EXPECT_THAT(tracks.at(2).extras->mute.value_or(std::vector<MutePoint>{}),
                ::testing::Each(::testing::Field(&MutePoint::muted, false)));
}

TEST(MIDIWriter, AMuteLaneThatStartsBeforeBarOneIsWrittenInSamples) {
    PTXSessionSpec spec = band();
    spec.tickOriginSample = samplesPerBeat;  // the session's start is tick -beat
    // Tick 0 lies one beat into the session, so tick -beat is sample 0 and tick beat is sample
    // 48000. Neither point counts as lying before the start.
    spec.tracks[1].mute = {{{-beat, 1}, {beat, 0}}};
    const auto built = buildChecked(spec);
    EXPECT_THAT(built.readBack().tracks.at(1).extras->mute.value(),
                ElementsAre(MutePoint{0, true}, MutePoint{2 * samplesPerBeat, false}));
    EXPECT_THAT(built.log, Not(HasSubstr("before the start")));
}

TEST(MIDIWriter, AMuteLaneBeyondWhatTicksCountIsWrittenInSamples) {
    constexpr int64_t fiftyMinutes = 50 * 60 * 2 * beat;  // at 120 bpm; more than 32 bits of ticks
    PTXSessionSpec spec = band();
    spec.tempoMap = {{0, 120}, {beat, 60}};
    spec.tracks[1].mute = {{{0, 0}, {fiftyMinutes, 1}, {fiftyMinutes + beat, 0}}};
    const auto tracks = buildChecked(spec).readBack().tracks;
    // The first beat takes 24000 samples at 120 bpm and the other 5999 take 48000 each at 60 bpm,
    // which puts the point at sample 287976000. The next point follows one slow beat later.
    constexpr int64_t late = samplesPerBeat + (fiftyMinutes - beat) * 2 * samplesPerBeat / beat;
    EXPECT_THAT(tracks.at(1).extras->mute.value(),
                ElementsAre(MutePoint{0, false}, MutePoint{late, true}, MutePoint{late + 2 * samplesPerBeat, false}));
}

}  // namespace
}  // namespace quorvel::ptx::write
