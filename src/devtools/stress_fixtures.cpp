/*
 * Builds three sessions around sends, from a single send to hundreds of tracks. SixBuses keeps the
 * bus specs, their names in order and their formats by name, and both larger sessions take the bus
 * and format of a send from it. The largest is built in a fixed order: tracks by kind, then
 * folders that list those tracks by name, then the moves that gather all groups into the session.
 * Its sizes come from the constants below, some of which depend on one another.
 */
#include "devtools/building_blocks.hpp"
#include "devtools/fixtures.hpp"
#include "devtools/test_media.hpp"
#include "support/paths.hpp"

// Sessions of sends, and one very large session of every kind of track, clip, lane and send.

namespace quorvel::devtools {
namespace {

using Kind = ZelTrackKind;

const std::vector<std::string> slotLetters = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};

/// One bus of each format from mono to 5.1, named by the short form of its format.
struct SixBuses {
    std::vector<PTXBusSpec> buses;
    std::vector<std::string> names;
    std::map<std::string, std::string> formats;

    // Fills the three members in one pass so that they agree; sendBuses takes in a bus added here
    // by itself.
    SixBuses() {
        for (const auto& [name, format] :
             {std::pair{"Bus M", "mono"}, std::pair{"Bus S", "stereo"}, std::pair{"Bus 30", "3.0"},
              std::pair{"Bus 40", "4.0"}, std::pair{"Bus 50", "5.0"}, std::pair{"Bus 51", "5.1"}}) {
            buses.push_back(plainBus(name, format));
            names.emplace_back(name);
            formats[name] = format;
        }
    }

    /// The bus of each slot letter, taking the six in turn.
    std::vector<std::string> sendBuses() const {
        std::vector<std::string> result;
        // Ten slots over six buses: A to F take Bus M to Bus 51, then the turn starts again and G
        // to J take Bus M, Bus S, Bus 30 and Bus 40.
        for (size_t k = 0; k < slotLetters.size(); ++k) result.push_back(names[k % names.size()]);
        return result;
    }
};

// The stress session: its clips overlap their neighbours, and its lanes run for an hour.
constexpr int64_t stressLanePoints = 31;
// 31 points have 30 steps between them, which is 172800000 samples, or an hour at 48000 Hz.
constexpr int64_t stressLaneStep = 5760000;
constexpr int64_t stressClipCount = 200;
// Must stay below the clip length for clips to overlap. 72000 - 57600 leaves 14400 shared, exactly
// stressFadeLength, so changing one of the three alone breaks the fit of the crossfades.
constexpr int64_t stressClipSpacing = 57600;
constexpr int64_t stressClipLength = 72000;
constexpr int64_t stressFadeLength = 14400;
constexpr int stressChains = 8;
constexpr int stressDepths = 4;

const PalettePair stressPalette[] = {{34, 0}, {38, 0}, {26, 0}, {36, 0}, {27, 0}, {44, 0}};
const RGB stressMarkerColors[] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0}, {0, 128, 255}, {128, 0, 255}};

// The 6 is the length of the palette. The index must be 0 or more, since a negative one would
// leave a negative remainder.
PalettePair stressColor(int64_t index) { return stressPalette[index % 6]; }

/// 200 clips of a recording, each overlapping the next; with fades, crossfades join them.
std::vector<PTXClipSpec> stressClipRun(const std::string& prefix, const std::string& recording, bool withFades) {
    std::vector<PTXClipSpec> clips;
    clips.reserve(stressClipCount);
    for (int64_t k = 1; k <= stressClipCount; ++k) {
        PTXClipSpec clip;
        clip.sourceFile = recording;
        clip.start = stressClipSpacing * (k - 1);
        clip.end = clip.start + stressClipLength;
        // Steps through the recording one clip length at a time and returns to its start after
        // twelve clips: clip 12 reads from 792000 to 864000, and clip 13 from 0 again.
        clip.sourceIn = stressClipLength * ((k - 1) % 12);
        clip.name = prefix + "-" + std::to_string(k);
        if (withFades) {
            const PTXFadeCurve curve = k % 2 == 1 ? PTXFadeCurve::standard : PTXFadeCurve::equalPower;
            const auto fade = [&](PTXFadeType type) { return PTXFadeSpec{type, stressFadeLength, curve, 0, 0.0}; };
            // A crossfade covers the overlap with the clip before, which starts with this one.
            clip.fades.push_back(fade(k == 1 ? PTXFadeType::in : PTXFadeType::crossfade));
            // Must run before the fade-out is added, as back() has to be the crossfade here. Clip
            // 2 starts at 57600, so its crossfade spans 57600 to 72000, where clip 1 ends.
            if (k > 1) clip.fades.back().start = clip.start;
            if (k == stressClipCount) clip.fades.push_back(fade(PTXFadeType::out));
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

// Gives both a folder's own name and the entry in its parent's children, so the two cannot drift
// apart.
std::string folderName(int chain, int depth) { return "RF c" + std::to_string(chain) + "_L" + std::to_string(depth); }

}  // namespace

PTXSessionSpec makeSendsBasicFixture() {
    PTXSessionSpec spec = interleavedSession();
    spec.buses = {plainBus("My Bus", "stereo")};
    PTXTrackSpec track = plainTrack("Audio Track", Kind::audio, "stereo");
    track.sends["A"].bus = "My Bus";
    spec.tracks = {track};
    return spec;
}

PTXSessionSpec makeSendsMegaFixture() {
    static constexpr int64_t end = 96000;
    const SixBuses six;
    const std::vector<std::string> sendBuses = six.sendBuses();
    const auto volume = [] { return laneOf({{0, -1440}, {end, 120}}); };
    const auto mute = [] { return laneOf({{0, 0}, {end, 1}}); };
    const auto pan = [] { return laneOf({{0, -100}, {end, 100}}); };

    PTXSessionSpec spec = interleavedSession();
    spec.buses = six.buses;
    size_t t = 0;
    for (const auto& [prefix, kind] :
         {std::pair{"A", Kind::audio}, std::pair{"X", Kind::aux}, std::pair{"RF", Kind::routingFolder}}) {
        for (const std::string format : {"mono", "stereo", "3.0", "4.0", "5.0", "5.1"}) {
            PTXTrackSpec track = plainTrack(prefix + (" " + format), kind, format);
            track.volume = volume();
            track.mute = mute();
            if (format == "mono" || format == "stereo") track.pan = pan();
            // This is the one track here that is given an output; the others are tied to the buses
            // by their sends alone.
            if (kind == Kind::audio && format == "5.1") {
                track.surroundPan = makeRampSurroundPan("5.1", end);
                track.commonExtras.edit().output = "Bus 51";
            }
            // t counts tracks across all three kinds, so the inactive slot walks backwards: J for
            // the first track, A for the tenth, J again for the eleventh and C for the eighteenth,
            // the last.
            const size_t inactiveSlot = 9 - t % 10;
            for (size_t k = 0; k < slotLetters.size(); ++k) {
                PTXSendSpec send;
                send.bus = sendBuses[k];
                send.active = k != inactiveSlot;
                send.volume = volume();
                send.mute = mute();
                const auto busFormat = six.formats.find(send.bus);
                // This is the format of the bus and hides the track's format of the same name, so
                // pan and surround follow where the send goes. Pan lanes therefore appear on slots
                // B and H, the two that feed Bus S.
                const std::string format = busFormat == six.formats.end() ? "mono" : busFormat->second;
                if (format == "stereo") send.pan = pan();
                send.surround = makeRampSurroundPan(format, end);
                track.sends[slotLetters[k]] = std::move(send);
            }
            spec.tracks.push_back(std::move(track));
            ++t;
        }
    }
    spec.markers = {markerAt("Vol fade A", 0, {255, 0, 0}, 1), markerAt("Pan sweep B", 0, {0, 255, 0}, 2),
                    markerAt("Mute C", 288000, {0, 0, 255}, 3)};
    return spec;
}

namespace {

PTXTrackSpec stressTrack(std::string name, Kind kind, std::string format, std::optional<std::string> output,
                         PalettePair color, std::string notes) {
    PTXTrackSpec track = plainTrack(std::move(name), std::move(kind), std::move(format), std::move(output));
    track.color = color;
    track.commonExtras.edit().notes = std::move(notes);
    return track;
}

/// The lanes and sends that every track of the mega session has.
void addLanesAndSends(PTXTrackSpec& track, const SixBuses& six) {
    addStressAutomationAndSends(track, stressLanePoints, stressLaneStep, slotLetters, six.sendBuses(), six.formats);
}

std::vector<ZelPoolFile> stressPoolFiles(const std::string& outputPath) {
    std::vector<ZelPoolFile> files;
    const std::string audioFolder = audioMediaFolder(outputPath);
    // The clips name these recordings without the .wav ending, as in Mono_20sec, so a renamed file
    // has to be changed in stressAudioTracks too.
    for (const char* file : {"Mono_20sec.wav", "Stereo_20sec.wav", "5.1_20sec.wav"}) {
        files.push_back(testPoolFile(joinPath(audioFolder, file)));
    }
    files.push_back(testPoolFile(joinPath(videoMediaFolder(outputPath), testMovieName)));
    return files;
}

/// The audio and aux tracks of the mega session, by kind.
struct StressTracks {
    std::vector<PTXTrackSpec> mono, stereo, surround, aux;
};

StressTracks stressAudioTracks(const SixBuses& six) {
    StressTracks tracks;
    for (int n = 1; n <= 150; ++n) {
        const std::string name = "Mono " + std::to_string(n);
        // The colour offset grows by one from group to group, from n - 1 here to n + 2 for the aux
        // tracks, so the groups start at different palette entries.
        PTXTrackSpec track = stressTrack(name, Kind::audio, "mono", "Bus M", stressColor(n - 1),
                                         "Mono audio track #" + std::to_string(n) + " — routed to Bus M");
        addLanesAndSends(track, six);
        track.clips = stressClipRun(name, "Mono_20sec", true);
        // The first 32 mono tracks also carry a second run of 200 clips in a playlist, with names
        // such as Mono 1PL-1.
        if (n <= 32) track.playlists = {{name + " [Take2]", stressClipRun(name + "PL", "Mono_20sec", true)}};
        tracks.mono.push_back(std::move(track));
    }
    for (int n = 1; n <= 150; ++n) {
        const std::string name = "Stereo " + std::to_string(n);
        PTXTrackSpec track = stressTrack(name, Kind::audio, "stereo", "Bus S", stressColor(n),
                                         "Stereo audio track #" + std::to_string(n) + " — routed to Bus S");
        addLanesAndSends(track, six);
        track.clips = stressClipRun(name, "Stereo_20sec", true);
        tracks.stereo.push_back(std::move(track));
    }
    for (int n = 1; n <= 64; ++n) {
        const std::string name = "5.1 " + std::to_string(n);
        PTXTrackSpec track =
            stressTrack(name, Kind::audio, "5.1", "Bus 51", stressColor(n + 1),
                        "5.1 audio track #" + std::to_string(n) + " — routed to Bus 51 with surround panner");
        track.surroundPan = makeAlternatingSurroundPan("5.1", stressLanePoints, stressLaneStep);
        addLanesAndSends(track, six);
        track.clips = stressClipRun(name, "5.1_20sec", false);
        tracks.surround.push_back(std::move(track));
    }
    for (int n = 1; n <= 64; ++n) {
        PTXTrackSpec track = stressTrack("Aux " + std::to_string(n), Kind::aux, "stereo", "Bus S", stressColor(n + 2),
                                         "Aux input #" + std::to_string(n) + " — Bus S → Bus S passthrough");
        track.commonExtras.edit().input = "Bus S";
        addLanesAndSends(track, six);
        tracks.aux.push_back(std::move(track));
    }
    return tracks;
}

/// Chains of nested routing folders; every other track goes into one of them, dealt out in turn.
std::vector<PTXTrackSpec> stressFolders(const StressTracks& tracks, const SixBuses& six) {
    constexpr size_t folderCount = stressChains * stressDepths;
    std::vector<std::vector<SharedText>> buckets(folderCount);
    size_t dealt = 0;
    for (const auto* group : {&tracks.aux, &tracks.mono, &tracks.stereo, &tracks.surround}) {
        // Deals 428 tracks over 32 folders, so the first twelve get fourteen and the others
        // thirteen. Aux 1 and Mono 1 both land in bucket 0; Stereo 1 comes after 214 others and
        // lands in bucket 22, which is folder RF c5_L2.
        for (const PTXTrackSpec& track : *group) buckets[dealt++ % folderCount].push_back(track.name);
    }
    std::vector<PTXTrackSpec> folders;
    folders.reserve(folderCount);
    for (int c = 0; c < stressChains; ++c) {
        for (int depth = 0; depth < stressDepths; ++depth) {
            PTXTrackSpec folder =
                stressTrack(folderName(c, depth), Kind::routingFolder, "stereo", {}, stressColor(c + depth),
                            "Routing folder — chain " + std::to_string(c) + ", depth " + std::to_string(depth));
            addLanesAndSends(folder, six);
            // The next folder down is listed ahead of the dealt tracks; the deepest one has no
            // folder inside.
            if (depth + 1 < stressDepths) folder.commonExtras.edit().children.push_back(folderName(c, depth + 1));
            // folders.size() is the index of the folder being built, c * 4 + depth, so it must be
            // read before the push below.
            const auto& bucket = buckets[folders.size()];
            folder.commonExtras.edit().children.insert(folder.commonExtras->children.end(), bucket.begin(),
                                                       bucket.end());
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

PTXTrackSpec stressVideoTrack(int n) {
    PTXTrackSpec video =
        stressTrack("Video " + std::to_string(n), Kind::video, "mono", {}, stressColor(n + 3),
                    "Video track #" + std::to_string(n) + " — 5 derivative clips from " + std::string(testMovieName));
    for (int64_t j = 1; j <= 5; ++j) {
        PTXClipSpec clip;
        clip.sourceFile = testMovieName;
        // Clips leave gaps of 48000, and each reads from 48000 further into the movie: the second
        // runs from 288000 to 528000 and reads from 48000.
        clip.start = 288000 * (j - 1);
        clip.end = clip.start + 240000;
        clip.sourceIn = 48000 * (j - 1);
        clip.name = "Vid" + std::to_string(n) + "-" + std::to_string(j);
        video.clips.push_back(std::move(clip));
    }
    return video;
}

/// 250 markers, ten tempos and three meters.
void addStressTimeline(PTXSessionSpec& spec) {
    spec.markers.reserve(250);
    for (int64_t m = 1; m <= 250; ++m) {
        // The last marker falls at 693975 * 249 = 172799775, just inside the 172800000 that the
        // lane steps cover. The 6 is the number of marker colours.
        spec.markers.push_back(
            markerAt("Marker " + std::to_string(m), 693975 * (m - 1), stressMarkerColors[(m - 1) % 6], m));
    }
    const double tempos[] = {120, 96, 144, 100, 132, 80, 160, 110, 150, 90};
    // Tempos already in the spec would otherwise stay ahead of these ten.
    spec.tempoMap.clear();
    for (int64_t i = 0; i < 10; ++i) spec.tempoMap.push_back({30720000 * i, tempos[i], false});
    spec.meterMap = {{0, 1, 4, 4}, {61440000, 17, 3, 4}, {122880000, 33, 6, 8}};
}

}  // namespace

PTXSessionSpec makeMegaStressFixture(const std::string& outputPath) {
    const SixBuses six;
    PTXSessionSpec spec = interleavedSession();
    spec.buses = six.buses;
    spec.poolFiles = stressPoolFiles(outputPath);
    StressTracks tracks = stressAudioTracks(six);
    // The folders take the names of the tracks, so they must be built before the loop below moves
    // the tracks out of their groups.
    std::vector<PTXTrackSpec> folders = stressFolders(tracks, six);
    // 32 folders, 428 audio and aux tracks and 10 video tracks.
    spec.tracks.reserve(470);
    for (auto* group : {&folders, &tracks.aux, &tracks.mono, &tracks.stereo, &tracks.surround}) {
        std::move(group->begin(), group->end(), std::back_inserter(spec.tracks));
    }
    for (int n = 1; n <= 10; ++n) spec.tracks.push_back(stressVideoTrack(n));
    addStressTimeline(spec);
    return spec;
}

}  // namespace quorvel::devtools
