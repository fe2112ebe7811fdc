/*
 * Checks how buildZelTracks gathers flat track, clip, fade and automation records, along with
 * clips a reader has already built, into one list of tracks. Each test fills a PTTrackRecords,
 * builds the tracks and compares their order, their clips and the fades each clip took. Fades are
 * compared by sourceIndex, the number that numberedFades' order gives them, so the order in which
 * a test lists its fades is part of what it expects.
 */
#include "model/track_builder.hpp"

#include <gmock/gmock.h>

#include "support/collections.hpp"

namespace quorvel {
namespace {

TEST(TrackBuilder, TracksThatOnlyClipsNameFollowTheListedOnes) {
    // C is named by two clips but makes one track holding both; A is already listed, so its clip
    // adds no track.
    PTTrackRecords records{.tracks = {{"A", {"Aux"}}, {"B", {}}}, .clips = {{"C"}, {"A"}, {"D"}, {"C"}}};
    // A's empty list must leave its volume unset, while C's point must reach a track that no track
    // record names.
    records.automation.volume = {{"A", {}}, {"C", {{5, {}, silenceDB}}}};
    const auto tracks = buildZelTracks(records);

    ASSERT_THAT(mapped(tracks, [](const ZelTrack& track) { return track.name; }),
                testing::ElementsAre("A", "B", "C", "D"));
    EXPECT_EQ(tracks[0].kind, ZelTrackKind::aux);
    EXPECT_EQ(tracks[0].format, "stereo");
    EXPECT_FALSE(tracks[0].extras->volume || tracks[0].formatRaw || tracks[2].fromOrderedTracks);
    EXPECT_EQ(tracks[2].extras->volume, (std::vector<VolumePoint>{{5, silenceDB}}));
    EXPECT_EQ(tracks[2].clips.size(), 2U);
}

TEST(TrackBuilder, AClipTakesTheFadesAtItsEdges) {
    const auto fade = [](const char* direction, int64_t start) {
        return PTFade{.track = "A", .start = start, .duration = 200, .direction = direction};
    };
    // The crossfade spans 1400 to 1600. The last fade-out, at 1499, misses the first clip's end of
    // 1500 by one sample and so is never selected.
    const std::vector fades{fade(fadeDirection::crossfade, 1400), fade(fadeDirection::in, 1000),
                            fade(fadeDirection::out, 1500), fade(fadeDirection::out, 1499)};
    // A fade-in must match a clip's start and a fade-out its end, so the clip ending at 1000 does
    // not take the fade-in there. The crossfade is looser: a clip from 1600 touches it, and those
    // of -600 to 1000 and 1601 to 3600 still take it with their far edges 2000 samples from its
    // own. One sample more, at -601 or 3601, loses it.
    const struct {
        int64_t start, end;
        std::vector<int64_t> selected;
    } cases[] = {{1000, 1500, {0, 1, 2}}, {1600, 9000, {0}}, {1601, 3600, {0}}, {1601, 3601, {}},
                 {-600, 1000, {0}},       {-601, 1000, {}},  {5000, 6000, {}}};
    for (const auto& [start, end, selected] : cases) {
        const auto tracks =
            buildZelTracks({.clips = {{.track = "A", .start = start, .duration = end - start}}, .fades = fades});
        EXPECT_EQ(mapped(tracks[0].clips[0].fades, [](const ZelFade& each) { return each.sourceIndex; }), selected)
            << start;
    }
}

// Clips that a reader built in place come ahead of the flat records of their track, each with its own playlist's fades.
TEST(TrackBuilder, BuiltClipsGoAheadAndTakeTheFadesOfTheirPlaylist) {
    // All three clips span 1000 to 1500, so only the playlist can decide which fade each one
    // takes.
    const ZelNestedClip main{.name = "main", .start = 1000, .end = 1500};
    const ZelNestedClip other{.name = "other", .start = 1000, .end = 1500, .playlistName = "A.1"};
    const auto tracks = buildZelTracks(
        {.tracks = {{"A", {}}},
         .builtClips = {{"A", {main, other}}, {"B", {}}},
         .clips = {{.track = "A", .region = "flat", .start = 1000, .duration = 500}},
         .fades = {
             {.track = "A", .start = 1000, .duration = 100, .direction = fadeDirection::in, .playlistName = "A.1"},
             {.track = "A", .start = 1500, .duration = 100, .direction = fadeDirection::out}}});
    // B's entry holds no clips and so makes no track.
    ASSERT_EQ(tracks.size(), 1U);
    const auto fadesOf = [](const ZelNestedClip& clip) {
        return mapped(clip.fades, [](const ZelFade& each) { return each.sourceIndex; });
    };
    ASSERT_THAT(mapped(tracks[0].clips, [](const ZelNestedClip& clip) { return *clip.name; }),
                testing::ElementsAre("main", "other", "flat"));
    EXPECT_EQ(fadesOf(tracks[0].clips[0]), std::vector<int64_t>{1});
    EXPECT_EQ(fadesOf(tracks[0].clips[1]), std::vector<int64_t>{0});
    EXPECT_EQ(fadesOf(tracks[0].clips[2]), std::vector<int64_t>{1});
}

// The fades found with built clips are numbered first, list by list, then the flat records'; a clip takes those of its
// playlist from any list, as two tracks of one name are one track.
TEST(TrackBuilder, TheFadesOfBuiltClipsAreNumberedAheadOfTheFlatOnes) {
    const auto fade = [](const char* direction, int64_t start) {
        return PTFade{.track = "A", .start = start, .duration = 100, .direction = direction};
    };
    PTTrackRecords records{
        .tracks = {{"A", {}}},
        .builtClips = {{"A", {{.name = "first", .start = 1000, .end = 1500}}, {fade(fadeDirection::out, 1500)}},
                       {"B", {}, {}},
                       {"A", {{.name = "second", .start = 2000, .end = 2500}}, {fade(fadeDirection::in, 1000)}}},
        .clips = {{.track = "A", .region = "flat", .start = 2000, .duration = 500}},
        .fades = {fade(fadeDirection::out, 2500), fade(fadeDirection::in, 2000)}};
    // The pointers lead into records, so they are read before the move below.
    EXPECT_THAT(mapped(numberedFades(records), [](const PTFade* each) { return each->start; }),
                testing::ElementsAre(1500, 1000, 2500, 2000));

    const auto tracks = buildZelTracks(std::move(records));
    ASSERT_EQ(tracks.size(), 1U);
    const auto fadesOf = [](const ZelNestedClip& clip) {
        return mapped(clip.fades, [](const ZelFade& each) { return each.sourceIndex; });
    };
    ASSERT_EQ(tracks[0].clips.size(), 3U);
    // "first" takes fade 0 from its own list and fade 1, at its start of 1000, from the second
    // list for A.
    EXPECT_EQ(fadesOf(tracks[0].clips[0]), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(fadesOf(tracks[0].clips[1]), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(fadesOf(tracks[0].clips[2]), (std::vector<int64_t>{2, 3}));
}

}  // namespace
}  // namespace quorvel
