/*
 * Builds specs around recordings in the folder beside the session, varying the clips by one trait
 * at a time: whole file or part, fades, mute, color or name. A case first resolves the recording's
 * path and source name, then opens a session with or without a pool entry for it, and finally lays
 * clips on tracks. Clips refer to the recording by source name, not by path, so that name has to
 * match the one in the pool entry. Clip positions and lengths are in samples.
 */
#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"
#include "devtools/test_media.hpp"
#include "media/audio_info.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

// Whole-file and derivative clips of one long recording, with the clip features that each case isolates.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

constexpr std::string_view longRecording = "Stereo interleaved 2h.wav";
/// Two hours at 48 kHz: the length of the long recording when its header cannot tell.
constexpr int64_t twoHours = 345600000;

/// The recording that a case plays: its path beside the session and its name in the pool.
struct CaseMedia {
    std::string path;
    std::string source;
};

// The source name drops the extension, just as the pool entry does for a file that is not a movie.
// If the two differed, the clips would name a source that the pool does not list.
CaseMedia caseMedia(const std::string& outputPath, std::string_view fileName) {
    return {joinPath(audioMediaFolder(outputPath), fileName), fileStem(fileName)};
}

// Without the pool entry the clips still name the recording; the session is built all the same,
// with an empty pool.
PTXSessionSpec caseSession(const CaseMedia& media, bool addToPool) {
    PTXSessionSpec spec = interleavedSession();
    if (addToPool) spec.poolFiles = {testPoolFile(media.path)};
    return spec;
}

/// The session of a case whose recording enters the pool only when it is there.
PTXSessionSpec sessionWithExisting(const CaseMedia& media) { return caseSession(media, fileExists(media.path)); }

// The clip plays the source from sourceIn for end - start samples, so the recording has to reach
// at least sourceIn + end - start. An empty name leaves the clip without one of its own.
PTXClipSpec caseClip(const CaseMedia& media, int64_t start, int64_t end, int64_t sourceIn,
                     std::optional<std::string> name) {
    PTXClipSpec clip;
    clip.sourceFile = media.source;
    clip.start = start;
    clip.end = end;
    clip.sourceIn = sourceIn;
    clip.name = std::move(name);
    return clip;
}

/// Clip k of the ladder: two seconds from k half-seconds into the source, every four seconds from 1 s.
PTXClipSpec derivative(const CaseMedia& media, int64_t k) {
    // Counting starts at 1. Clip 1 runs from 48000 to 144000 and reads the source from 24000; clip
    // 2 starts at 240000 and reads from 48000. A k of 0 would place the clip before the session
    // start.
    const int64_t start = 48000 + 192000 * (k - 1);
    return caseClip(media, start, start + 96000, 24000 * k, "Deriv" + std::to_string(k));
}

// A count of zero gives an empty list, and so a track without clips.
std::vector<PTXClipSpec> derivatives(const CaseMedia& media, int64_t count) {
    std::vector<PTXClipSpec> clips;
    for (int64_t k = 1; k <= count; ++k) clips.push_back(derivative(media, k));
    return clips;
}

PTXTrackSpec caseTrack(std::string name, std::string format, std::vector<PTXClipSpec> clips) {
    PTXTrackSpec track = plainTrack(std::move(name), Kind::audio, std::move(format));
    track.clips = std::move(clips);
    return track;
}

/// The length of a recording whose header reads, else none.
std::optional<int64_t> readableLength(const CaseMedia& media) {
    // An absent file and an unreadable header give the same result. Callers then use the two-hour
    // length and leave the file out of the pool, which is stricter than sessionWithExisting, where
    // presence is enough.
    if (!fileExists(media.path)) return std::nullopt;
    if (const auto info = tryReadAudioInfo(media.path)) return info->frameCount;
    return std::nullopt;
}

PTXClipSpec wholeFile(const CaseMedia& media, int64_t length) { return caseClip(media, 0, length, 0, {}); }

// The last two fields are the same for every fade made here, so the cases differ only in type,
// length and curve.
PTXFadeSpec fade(PTXFadeType type, int64_t length, PTXFadeCurve curve = PTXFadeCurve::standard) {
    return {type, length, curve, 0, 0.0};
}

}  // namespace

PTXSessionSpec makeTenTracksSourceFixture(const std::string& outputPath) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    // The recording enters the pool without a check that it exists, and the clips take the fixed
    // two-hour length whatever its header says.
    PTXSessionSpec spec = caseSession(media, true);
    // Start times in seconds, one track each. The clips overlap in time by more than an hour, so
    // they could not share a track without colliding.
    const int64_t starts[] = {10, 60, 120, 240, 360, 480, 720, 1200, 1800, 3600};
    for (size_t k = 0; k < std::size(starts); ++k) {
        const int64_t start = starts[k] * fixtureSecond;
        spec.tracks.push_back(
            caseTrack("Track " + std::to_string(k + 1), "stereo",
                      {caseClip(media, start, start + twoHours, 0, "Clip @ " + std::to_string(starts[k]) + "s")}));
    }
    return spec;
}

PTXSessionSpec makeDerivsFixture(const std::string& outputPath) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    PTXSessionSpec spec = sessionWithExisting(media);
    // Each row holds start, length and source position in seconds. The first clip runs from 1.5 to
    // 4.0 and reads the source from 0; the second starts at 4.5, so half a second stays empty
    // between neighbors.
    const double table[][3] = {{1.5, 2.5, 0.0}, {4.5, 1.0, 3.5}, {6.0, 1.5, 4.5}, {8.0, 1.0, 6.0}};
    std::vector<PTXClipSpec> clips;
    for (size_t k = 0; k < std::size(table); ++k) {
        const auto samples = [](double seconds) { return static_cast<int64_t>(seconds * fixtureSecond); };
        const int64_t start = samples(table[k][0]);
        clips.push_back(caseClip(media, start, start + samples(table[k][1]), samples(table[k][2]),
                                 "DerivClip" + std::to_string(k + 1)));
    }
    spec.tracks = {caseTrack("DerivsTest", "stereo", std::move(clips))};
    return spec;
}

// The format sets only the track's channel layout and is not compared with the recording, so the
// caller has to pass one that matches the file.
PTXSessionSpec makeDerivOnlyFixture(const std::string& outputPath, std::string_view mediaFileName, std::string format,
                                    int64_t derivativeCount) {
    const CaseMedia media = caseMedia(outputPath, mediaFileName);
    PTXSessionSpec spec = sessionWithExisting(media);
    spec.tracks = {caseTrack("DerivOnly", std::move(format), derivatives(media, derivativeCount))};
    return spec;
}

PTXSessionSpec makeFullFileFixture(const std::string& outputPath, std::string_view mediaFileName, std::string format) {
    const CaseMedia media = caseMedia(outputPath, mediaFileName);
    const auto length = readableLength(media);
    // The length decides both things at once: when it is known the file goes into the pool and the
    // clip spans it exactly, otherwise the pool stays empty and the clip is two hours long.
    PTXSessionSpec spec = caseSession(media, length.has_value());
    spec.tracks = {caseTrack("FullOnly", std::move(format), {wholeFile(media, length.value_or(twoHours))})};
    return spec;
}

PTXSessionSpec makeDerivPlusFullFileFixture(const std::string& outputPath) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    const auto length = readableLength(media);
    PTXSessionSpec spec = caseSession(media, length.has_value());
    // Both tracks draw on the same pool entry, one through a clip of the whole file and one
    // through four short parts, the last of which ends at 720000, or 15 s at 48 kHz.
    spec.tracks = {caseTrack("FullSrc", "stereo", {wholeFile(media, length.value_or(twoHours))}),
                   caseTrack("DerivOnly", "stereo", derivatives(media, 4))};
    return spec;
}

// Starts from the same four-clip ladder each time and applies only the traits that are switched
// on. The flags are independent and can be combined; with all of them off the clips equal those of
// the plain ladder.
PTXSessionSpec makeDerivVariantFixture(const std::string& outputPath, bool withFades, bool muteLast, bool withColor,
                                       bool dotWavNames) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    PTXSessionSpec spec = sessionWithExisting(media);
    std::vector<PTXClipSpec> clips = derivatives(media, 4);
    for (size_t i = 0; i < clips.size(); ++i) {
        PTXClipSpec& clip = clips[i];
        // Replaces the ladder names with the full file name, extension included, so all four clips
        // share one name while their source name stays without the extension.
        if (dotWavNames) clip.name = std::string(longRecording);
        if (withFades) clip.fades = {fade(PTXFadeType::in, 4800), fade(PTXFadeType::out, 4800)};
        // Only the last clip can be muted, so the others remain audible for comparison.
        clip.muted = muteLast && i + 1 == clips.size();
        // Gives the four clips the palette values 32, 36, 40 and 44, so no two share a color.
        if (withColor) clip.color = PalettePair{static_cast<uint8_t>(32 + 4 * i), 0};
    }
    spec.tracks = {caseTrack("DerivVariant", "stereo", std::move(clips))};
    return spec;
}

PTXSessionSpec makeMinFadeFixture(const std::string& outputPath, int64_t clipCount, int64_t fadesPerClip) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    PTXSessionSpec spec = sessionWithExisting(media);
    std::vector<PTXClipSpec> clips = derivatives(media, clipCount);
    for (PTXClipSpec& clip : clips) {
        // A count of 1 adds only the fade-in, 2 adds both, and higher counts add nothing more.
        // Each fade is 4800 samples, so a pair takes 9600 of the clip's 96000.
        if (fadesPerClip >= 1) clip.fades.push_back(fade(PTXFadeType::in, 4800));
        if (fadesPerClip >= 2) clip.fades.push_back(fade(PTXFadeType::out, 4800));
    }
    spec.tracks = {caseTrack("MinFade", "stereo", std::move(clips))};
    return spec;
}

PTXSessionSpec makeCrossfadeFixture(const std::string& outputPath, PTXFadeCurve curve) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    PTXSessionSpec spec = sessionWithExisting(media);
    // The first clip ends at 144000 and the second starts at 120000, so they overlap by 24000
    // samples, exactly the crossfade length. Moving either clip means changing that length too.
    // The second clip is written out because the ladder's own clip 2 starts at 240000, well clear
    // of the first.
    PTXClipSpec first = derivative(media, 1);
    // The crossfade is attached to the earlier clip only; the later one carries no fade.
    first.fades = {fade(PTXFadeType::crossfade, 24000, curve)};
    spec.tracks = {caseTrack("Crossfade", "stereo", {first, caseClip(media, 120000, 240000, 240000, "Deriv2")})};
    return spec;
}

PTXSessionSpec makeAllFadesFixture(const std::string& outputPath) {
    const CaseMedia media = caseMedia(outputPath, longRecording);
    PTXSessionSpec spec = sessionWithExisting(media);
    // Both fades use the same curve and take 12000 samples each, leaving 72000 of a 96000-sample
    // clip untouched.
    const auto inOut = [](PTXFadeCurve curve) {
        return std::vector{fade(PTXFadeType::in, 12000, curve), fade(PTXFadeType::out, 12000, curve)};
    };
    const auto clip = [&](const char* name, int64_t start, int64_t end, int64_t sourceIn,
                          std::vector<PTXFadeSpec> fades) {
        PTXClipSpec result = caseClip(media, start, end, sourceIn, name);
        result.fades = std::move(fades);
        return result;
    };
    // Clips 1 to 3 stand apart and fade in and out, one curve each. Clips 4 and 5 overlap from
    // 576000 to 600000, and clips 6 and 7 from 816000 to 840000, in both cases by the 24000
    // samples of the crossfade. Clip 5 continues the source where clip 4 has reached at the
    // overlap, 288000 + 96000 = 384000, while clip 7 jumps to a later part.
    spec.tracks = {caseTrack("AllFades", "stereo",
                             {clip("Clip1_inOut_eqPow", 48000, 144000, 24000, inOut(PTXFadeCurve::equalPower)),
                              clip("Clip2_inOut_eqGain", 192000, 288000, 96000, inOut(PTXFadeCurve::equalGain)),
                              clip("Clip3_inOut_std", 336000, 432000, 192000, inOut(PTXFadeCurve::standard)),
                              clip("Clip4_xfade_eqPow", 480000, 600000, 288000,
                                   {fade(PTXFadeType::crossfade, 24000, PTXFadeCurve::equalPower)}),
                              clip("Clip5_after_xfade", 576000, 696000, 384000, {}),
                              clip("Clip6_xfade_eqGain", 768000, 840000, 480000,
                                   {fade(PTXFadeType::crossfade, 24000, PTXFadeCurve::equalGain)}),
                              clip("Clip7_after_xfade", 816000, 912000, 576000, {})})};
    return spec;
}

}  // namespace quorvel::devtools
