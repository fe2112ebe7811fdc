/*
 * Builds session specs that place sound and video clips on tracks, usually with markers at the
 * points of interest. Most builders start from interleavedSession(), look for their media beside
 * the output path, put what they find in the pool, and then fill the tracks from small clip and
 * track helpers. A clip refers to its media by source name. When media is absent, a builder with a
 * fixed source still returns its tracks and clips, just without the pool entry, while the builders
 * that go through the list of recordings leave out the track as well.
 */
#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"
#include "devtools/test_media.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

// Clips of the test recordings and the test movie: plain, muted, faded, with clip gain, and on alternate playlists.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

/// Three seconds every four, each from the start of its source.
constexpr int64_t gridSpacing = 192000;
// Shorter than the spacing by 48000 samples, so neighbours on the grid never touch: clip 0 ends at
// 144000 and clip 1 starts at 192000.
constexpr int64_t gridLength = 144000;

// `start` and `end` are places on the timeline, `sourceIn` the place in the source where the clip
// begins to read. A clip from 384000 to 624000 with `sourceIn` 480000 therefore covers samples
// 480000 to 720000 of its source. An empty `name` leaves the clip unnamed.
PTXClipSpec clipOf(std::string source, int64_t start, int64_t end, std::optional<std::string> name,
                   int64_t sourceIn = 0) {
    PTXClipSpec clip;
    clip.sourceFile = std::move(source);
    clip.start = start;
    clip.end = end;
    clip.sourceIn = sourceIn;
    clip.name = std::move(name);
    return clip;
}

/// Clip k of the grid.
PTXClipSpec gridClip(const std::string& source, int64_t k, std::string name) {
    return clipOf(source, gridSpacing * k, gridSpacing * k + gridLength, std::move(name));
}

// Passes no output to plainTrack, so the track gets the default of none.
PTXTrackSpec audioTrack(std::string name, std::string format, std::vector<PTXClipSpec> clips) {
    PTXTrackSpec track = plainTrack(std::move(name), Kind::audio, std::move(format));
    track.clips = std::move(clips);
    return track;
}

// Adds nothing when the file is missing and leaves the tracks alone, so clips that name the absent
// source stay in the spec.
void addIfPresent(PTXSessionSpec& spec, std::optional<ZelPoolFile> file) {
    if (file) spec.poolFiles.push_back(std::move(*file));
}

/// Calls `makeTrack(format, source)` for each test recording that lies beside the session and adds its pool entry
/// and track; warns of each one that does not.
template <typename MakeTrack>
void addTrackPerRecording(PTXSessionSpec& spec, const std::string& outputPath, MakeTrack makeTrack) {
    for (const TestRecording& recording : testRecordings) {
        auto file = existingRecording(outputPath, recording.fileName);
        // Skipping the rest of the loop body keeps tracks and pool in step: a missing recording
        // adds neither, and the others keep their order.
        if (!file) {
            warnMissingRecording(recording);
            continue;
        }
        // The track is made first because it reads the name out of `file`, which the next
        // statement moves from.
        spec.tracks.push_back(makeTrack(std::string(recording.format), *file->name));
        spec.poolFiles.push_back(std::move(*file));
    }
}

/// Loud, muted, loud, muted.
std::vector<PTXClipSpec> alternatelyMutedClips(const std::string& source) {
    std::vector<PTXClipSpec> clips;
    for (int64_t k = 0; k < 4; ++k) {
        // Names count from 1 while k counts from 0, so odd k give the muted clips: Loud1, MUTED2,
        // Loud3, MUTED4.
        PTXClipSpec clip = gridClip(source, k, (k % 2 == 0 ? "Loud" : "MUTED") + std::to_string(k + 1));
        clip.muted = k % 2 == 1;
        clips.push_back(std::move(clip));
    }
    return clips;
}

// The positions are written out but must equal gridSpacing * k, where alternatelyMutedClips puts
// its clips: the third, for k = 2, is at 384000. A change of the grid has to be repeated here.
std::vector<ZelMarker> mutedClipMarkers() {
    const RGB loud{0, 255, 0}, muted{255, 0, 0};
    return {markerAt("Loud1", 0, loud, 1), markerAt("MUTED2", 192000, muted, 2), markerAt("Loud3", 384000, loud, 3),
            markerAt("MUTED4", 576000, muted, 4)};
}

/// Rises and falls across a clip of 144000 samples that starts at the beginning of its source.
PTXClipGain gainEnvelope() {
    // The points do not count along the timeline, so the same envelope serves clips that start at
    // 768000 and at 384000. The last one sits on 143999, the final sample of a clip of 144000; a
    // shorter clip would end before it.
    return std::vector<PTXClipGainPoint>{{0, -12.0}, {36000, 0.0}, {72000, -6.0}, {108000, 3.0}, {143999, -36.0}};
}

// A gain can be given as one number, such as -6.0, or as a list of points, such as gainEnvelope()
// returns, so this serves both static and moving gain.
PTXClipSpec withGain(PTXClipSpec clip, PTXClipGain gain) {
    clip.gain = std::move(gain);
    return clip;
}

// Builders with a fixed source use these names whether or not the file is found. The two
// recordings are named like the files that are looked up, such as "Mono_20sec.wav", without the
// extension.
const std::string monoSource = "Mono_20sec";
const std::string stereoSource = "Stereo_20sec";
const std::string movieSource(testMovieName);

/// The two clips of the movie that "video-clips" and "video-only" place.
std::vector<PTXClipSpec> twoMovieClips() {
    // Both clips are unnamed and 240000 samples long. The second reads 480000 to 720000 of the
    // movie, so the two show different parts of it.
    return {clipOf(movieSource, 0, 240000, {}), clipOf(movieSource, 384000, 624000, {}, 480000)};
}

// plainTrack asks for a format whatever the kind, so a video track is given mono. With no clips
// passed the track stays empty.
PTXTrackSpec videoTrack(std::string name, std::vector<PTXClipSpec> clips = {}) {
    PTXTrackSpec track = plainTrack(std::move(name), Kind::video, "mono");
    track.clips = std::move(clips);
    return track;
}

PTXTrackSpec monoRecordingTrack() { return audioTrack("Audio", "mono", {clipOf(monoSource, 0, 240000, "Audio Clip")}); }

// `withRecording` adds the pool entry for the clip of monoRecordingTrack, so builders that place
// that track pass true and the others false.
PTXSessionSpec videoSession(const std::string& outputPath, bool withRecording) {
    PTXSessionSpec spec = interleavedSession();
    if (withRecording) addIfPresent(spec, existingRecording(outputPath, "Mono_20sec.wav"));
    addIfPresent(spec, existingTestMovie(outputPath));
    return spec;
}

/// The mono test recording when it lies beside the session, else a tone written there.
ZelPoolFile monoRecordingOrTone(const std::string& outputPath) {
    const std::string folder = audioMediaFolder(outputPath);
    try {
        createDirectories(folder);
    } catch (const std::exception&) {
        // Without the folder there is no tone either; the session still names it, and the builder warns of it.
    }
    // The recording wins if it exists; else a tone that is already on disk is reused, not
    // overwritten; else a new one is written. If writing fails, `path` still names the tone, so
    // the caller gets a pool entry in every case.
    std::string path = joinPath(folder, "Mono_20sec.wav");
    if (!fileExists(path)) {
        path = joinPath(folder, "test-tone-1khz.wav");
        if (!fileExists(path)) {
            try {
                writeTestToneWAV(path, 48000, 20.0, 1000.0, 0.4);
            } catch (const std::exception&) {
                // As above.
            }
        }
    }
    return testPoolFile(path);
}

}  // namespace

PTXSessionSpec makeClipsOnlyMonoFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    const ZelPoolFile file = monoRecordingOrTone(outputPath);
    // The source name comes from the pool entry because it depends on which file was found, the
    // recording or the tone.
    spec.tracks = {audioTrack("Clip Only", "mono", {clipOf(*file.name, 0, 240000, "Clip 1")})};
    spec.poolFiles = {file};
    return spec;
}

PTXSessionSpec makeClipsOnlyFormatFixture(const std::string& outputPath, const std::string& format,
                                          const std::string& fileName) {
    PTXSessionSpec spec = interleavedSession();
    addIfPresent(spec, existingRecording(outputPath, fileName));
    // Taken from the file name rather than from a pool entry, so the track can be built even when
    // the recording is missing.
    const std::string source = fileStem(fileName);
    spec.tracks = {audioTrack(format + " Only", format, {gridClip(source, 0, "Clip1"), gridClip(source, 1, "Clip2")})};
    return spec;
}

PTXSessionSpec makeClipsOnlyFormatsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addTrackPerRecording(spec, outputPath, [](const std::string& format, const std::string& source) {
        return audioTrack(format + " Clips", format,
                          {gridClip(source, 0, "Clip1"), gridClip(source, 1, "Clip2"), gridClip(source, 2, "Clip3")});
    });
    return spec;
}

PTXSessionSpec makeClipsMutedFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addIfPresent(spec, existingRecording(outputPath, "Stereo_20sec.wav"));
    spec.tracks = {audioTrack("Mute Test", "stereo", alternatelyMutedClips(stereoSource))};
    spec.markers = mutedClipMarkers();
    return spec;
}

PTXSessionSpec makeClipsMutedFormatsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addTrackPerRecording(spec, outputPath, [](const std::string& format, const std::string& source) {
        return audioTrack(format + " Mute", format, alternatelyMutedClips(source));
    });
    // One set of markers serves all the tracks, since their clips sit at the same positions. It is
    // added even if no recording was found.
    spec.markers = mutedClipMarkers();
    return spec;
}

// Lays three groups of three along one track, one clip or pair for each curve: fade-ins from 0,
// fade-outs from 576000 and crossfaded pairs from 1152000. Marker numbers run on through the
// groups, 1 to 6, 7 to 12 and 13 to 18, so none repeats.
PTXSessionSpec makeClipsFadesFixture(const std::string& outputPath) {
    struct Curve {
        std::string abbreviation;
        PTXFadeCurve curve;
    };
    const Curve curves[] = {
        {"STD", PTXFadeCurve::standard}, {"EQP", PTXFadeCurve::equalPower}, {"EQG", PTXFadeCurve::equalGain}};
    constexpr int64_t second = fixtureSecond;
    const auto faded = [](PTXClipSpec clip, PTXFadeType type, PTXFadeCurve curve) {
        // Replaces the clip's fades with a single one of one second. The crossfade loop relies on
        // that when it reaches for the first fade to set its start.
        clip.fades = {{type, second, curve, 0, 0.0}};
        return clip;
    };

    PTXSessionSpec spec = interleavedSession();
    addIfPresent(spec, existingRecording(outputPath, "Stereo_20sec.wav"));
    std::vector<PTXClipSpec> clips;
    int64_t k = 0;
    for (const auto& [abbreviation, curve] : curves) {
        const std::string name = "FI-" + abbreviation;
        const int64_t start = gridSpacing * k;
        clips.push_back(faded(clipOf(stereoSource, start, start + gridLength, name), PTXFadeType::in, curve));
        // Numbers go up in pairs: k = 2 gives 5 and 6. The fade starts with the clip, so its end
        // marker is one second after `start`.
        spec.markers.push_back(markerAt(name + " start", start, {255, 128, 0}, 2 * k + 1));
        spec.markers.push_back(markerAt(name + " end", start + second, {255, 0, 0}, 2 * k + 2));
        ++k;
    }
    k = 0;
    for (const auto& [abbreviation, curve] : curves) {
        const std::string name = "FO-" + abbreviation;
        // 576000 is three grid steps, the first slot after the fade-ins; the last fade-out clip,
        // at k = 2, ends at 1104000.
        const int64_t start = 576000 + gridSpacing * k, end = start + gridLength;
        clips.push_back(faded(clipOf(stereoSource, start, end, name), PTXFadeType::out, curve));
        // A fade-out ends with its clip, so its markers enclose the clip's last second: 672000 and
        // 720000 for k = 0.
        spec.markers.push_back(markerAt(name + " start", end - second, {128, 255, 0}, 7 + 2 * k));
        spec.markers.push_back(markerAt(name + " end", end, {0, 255, 0}, 8 + 2 * k));
        ++k;
    }
    k = 0;
    for (const auto& [abbreviation, curve] : curves) {
        const std::string name = "XF-" + abbreviation;
        // `d` is where the later clip of the pair ends. For k = 0 the first clip runs from 1152000
        // to 1296000 and the second from 1248000 to 1392000, so they share 48000 samples, exactly
        // the length of the fade. The step of 384000 leaves room for a whole pair.
        const int64_t d = 1392000 + 384000 * k;
        clips.push_back(clipOf(stereoSource, d - 240000, d - 96000, name + "-A"));
        // The crossfade covers the overlap, which starts with the later clip.
        clips.push_back(faded(clipOf(stereoSource, d - 144000, d, name + "-B"), PTXFadeType::crossfade, curve));
        // Unlike the other fades, the crossfade is given its start, as a timeline position. It has
        // to follow the push_back, as it edits the stored clip.
        clips.back().fades.front().start = d - 144000;
        spec.markers.push_back(markerAt(name + " start", d - 144000, {0, 128, 255}, 13 + 2 * k));
        spec.markers.push_back(markerAt(name + " end", d - 96000, {0, 0, 255}, 14 + 2 * k));
        ++k;
    }
    spec.tracks = {audioTrack("Fades", "stereo", std::move(clips))};
    return spec;
}

PTXSessionSpec makeClipsGainFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addIfPresent(spec, existingRecording(outputPath, "Stereo_20sec.wav"));
    struct Row {
        double gain;
        const char* marker;
        RGB color;
    };
    const Row rows[] = {{-20.0, "Static -20dB", {255, 0, 0}},
                        {-10.0, "Static -10dB", {255, 128, 0}},
                        {0.0, "Static 0dB", {255, 255, 0}},
                        {6.0, "Static +6dB", {0, 255, 0}}};
    std::vector<PTXClipSpec> clips;
    for (int64_t k = 0; k < 4; ++k) {
        // The cast drops the decimals that std::to_string would print for a double. It adds no
        // plus sign, so 6.0 gives "Static 6dB", while the marker texts are spelled out in the
        // table.
        const std::string name = "Static " + std::to_string(static_cast<int>(rows[k].gain)) + "dB";
        clips.push_back(withGain(gridClip(stereoSource, k, name), rows[k].gain));
        spec.markers.push_back(markerAt(rows[k].marker, gridSpacing * k, rows[k].color, k + 1));
    }
    // This is the fifth grid slot, 4 * 192000, with the grid's length of 144000 that
    // gainEnvelope() is made for.
    clips.push_back(withGain(clipOf(stereoSource, 768000, 912000, "Dyn Curve"), gainEnvelope()));
    spec.markers.push_back(markerAt("Dynamic", 768000, {0, 128, 255}, 5));
    spec.tracks = {audioTrack("Clip Gain", "stereo", std::move(clips))};
    return spec;
}

PTXSessionSpec makeClipsTicksFixture(const std::string& outputPath) {
    // At the default 120 bpm a quarter note is 24000 samples and 960000 ticks.
    constexpr int64_t ticksPerSample = 40;
    constexpr int64_t second = fixtureSecond;
    PTXSessionSpec spec = interleavedSession();
    const ZelPoolFile file = monoRecordingOrTone(outputPath);
    std::vector<PTXClipSpec> clips;
    for (int64_t k = 0; k < 3; ++k) {
        PTXClipSpec clip = gridClip(*file.name, k, "Beat" + std::to_string(k + 1));
        // The same place is given in samples and in ticks. Clip 1 starts at sample 192000, which
        // is tick 7680000, or eight quarter notes.
        clip.tickPosition = clip.start * ticksPerSample;
        // The fades last 4800 and 12000 samples, well within the clip of 144000.
        clip.fades = {{PTXFadeType::in, second / 10, PTXFadeCurve::equalPower, 0, 0.0},
                      {PTXFadeType::out, second / 4, PTXFadeCurve::equalGain, 0, 0.0}};
        clips.push_back(std::move(clip));
    }
    PTXTrackSpec track = audioTrack("Beats", "mono", std::move(clips));
    track.isTickBased = true;
    spec.tracks = {std::move(track)};
    spec.poolFiles = {file};
    return spec;
}

PTXSessionSpec makeClipsGainFormatsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addTrackPerRecording(spec, outputPath, [](const std::string& format, const std::string& source) {
        // The three clips sit on grid slots 0 to 2. The last must stay 144000 long to fit the
        // points of gainEnvelope().
        return audioTrack(format + " Gain", format,
                          {withGain(clipOf(source, 0, 144000, format + " -10dB"), -10.0),
                           withGain(clipOf(source, 192000, 336000, format + " +6dB"), 6.0),
                           withGain(clipOf(source, 384000, 528000, format + " Dyn"), gainEnvelope())});
    });
    spec.markers = {markerAt("-10dB", 0, {255, 64, 0}, 1), markerAt("+6dB", 192000, {0, 255, 64}, 2),
                    markerAt("Dyn", 384000, {0, 128, 255}, 3)};
    return spec;
}

PTXSessionSpec makeVideoEmptyFixture() {
    PTXSessionSpec spec = interleavedSession();
    spec.tracks = {videoTrack("Video")};
    return spec;
}

PTXSessionSpec makeVideoClipsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = videoSession(outputPath, true);
    // The movie clips are placed whether or not the movie was found; the pool entries come from
    // videoSession.
    spec.tracks = {monoRecordingTrack(), videoTrack("Video", twoMovieClips())};
    spec.markers = {markerAt("Video clip 1", 0, {255, 0, 0}, 1), markerAt("Video clip 2", 384000, {0, 255, 0}, 2)};
    return spec;
}

PTXSessionSpec makeVideoOnlyFixture(const std::string& outputPath) {
    PTXSessionSpec spec = videoSession(outputPath, false);
    spec.tracks = {videoTrack("Video", twoMovieClips())};
    spec.markers = {markerAt("Clip 1", 0, {255, 0, 0}, 1), markerAt("Clip 2", 384000, {0, 255, 0}, 2)};
    return spec;
}

PTXSessionSpec makeVideo10TracksFixture(const std::string& outputPath) {
    PTXSessionSpec spec = videoSession(outputPath, false);
    constexpr int64_t second = fixtureSecond;
    for (int64_t n = 1; n <= 10; ++n) {
        std::vector<PTXClipSpec> clips;
        for (int64_t k = 1; k <= 3; ++k) {
            // Track n owns the 18 seconds from 18 * (n - 1), and its clips start 0, 6 and 12
            // seconds in, lasting 3, 4 and 5. Track 2 begins at 18 seconds, after track 1 ends at
            // 17, so no two clips in the session overlap. Clip 2 of track 1 runs from 6 to 10
            // seconds and reads the movie from 8.
            const int64_t start = (18 * (n - 1) + 6 * (k - 1)) * second;
            clips.push_back(clipOf(movieSource, start, start + (k + 2) * second,
                                   "T" + std::to_string(n) + "-Clip" + std::to_string(k), (5 + 3 * (k - 1)) * second));
        }
        spec.tracks.push_back(videoTrack("Video " + std::to_string(n), std::move(clips)));
    }
    // Positions follow from the 18 seconds per track: track 5 starts at 72 * 48000 = 3456000 and
    // track 10 at 162 * 48000 = 7776000.
    spec.markers = {markerAt("Track 1 start", 0, {255, 0, 0}, 1), markerAt("Track 5 start", 3456000, {0, 255, 0}, 2),
                    markerAt("Track 10 start", 7776000, {0, 0, 255}, 3)};
    return spec;
}

PTXSessionSpec makeVideoPlaylistsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = videoSession(outputPath, true);
    PTXTrackSpec a = videoTrack("Video A", {clipOf(movieSource, 0, 240000, "A main")});
    // Both tracks have a playlist named "Alt V", filled here and empty on the other track, so the
    // name alone does not identify a playlist.
    a.playlists = {{"Alt V", {clipOf(movieSource, 96000, 336000, "Alt clip", 480000)}}, {"A take2", {}}};
    PTXTrackSpec b = videoTrack("Video B", {clipOf(movieSource, 384000, 576000, "B main", 960000)});
    b.playlists = {{"Alt V", {}}};
    spec.tracks = {monoRecordingTrack(), a, b};
    return spec;
}

PTXSessionSpec makePlaylistsEmptyFixture() {
    PTXSessionSpec spec = interleavedSession();
    PTXTrackSpec track = plainTrack("Stereo Track", Kind::audio, "stereo");
    track.playlists = {{"Take 1", {}}, {"Take 2", {}}};
    spec.tracks = {track};
    return spec;
}

PTXSessionSpec makePlaylistsClipsFixture(const std::string& outputPath) {
    PTXSessionSpec spec = interleavedSession();
    addIfPresent(spec, existingRecording(outputPath, "Stereo_20sec.wav"));
    PTXTrackSpec track = audioTrack("Stereo Track", "stereo", {clipOf(stereoSource, 0, 240000, "Main Take")});
    // The main take stays in the track's own clips; playlists hold the alternates. The last clip
    // starts 48000 samples into the source and so reads 48000 to 192000, a part that the first one
    // also covers.
    track.playlists = {
        {"Take 1",
         {withGain(clipOf(stereoSource, 0, 192000, "Take1-A"), -6.0), clipOf(stereoSource, 288000, 480000, "Take1-B"),
          withGain(clipOf(stereoSource, 576000, 720000, "Take1-B", 48000), 3.0)}}};
    spec.tracks = {track};
    spec.markers = {markerAt("Start", 0, {255, 0, 0}, 1), markerAt("Pl B", 288000, {0, 128, 255}, 2)};
    return spec;
}

}  // namespace quorvel::devtools
