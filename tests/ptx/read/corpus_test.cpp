// Each session that Pro Tools saved is compared, as the interchange file gives it, with what a separate reading found
// in it.

#include <gtest/gtest-spi.h>

#include <functional>
#include <map>

#include "model/zel/zel_serialization.hpp"
#include "ptx/read/import.hpp"
#include "ptx/read/stats.hpp"
#include "support/collections.hpp"
#include "support/json.hpp"
#include "support/paths.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::read {
namespace {

// An empty optional becomes null, so an expected null matches only a value that is absent, and not
// a 0 or an empty text.
template <typename Optional>
Json orNull(const Optional& value) {
    return value ? Json(*value) : Json();
}

Json colorJson(const std::optional<RGB>& color) { return color ? Json{color->r, color->g, color->b} : Json(); }

// The expectation holds a colour as a slot of the palette and the session holds it as RGB, so the
// slot is looked up before the two are compared. A null slot stays null, which is what colorJson
// gives for no colour.
Json slotColorJson(const Json& slot) { return slot.is_null() ? slot : colorJson(paletteRGB({slot.get<uint8_t>(), 0})); }

/// Compares the keys that `actual` has.
void expectFields(const Json& actual, const Json& expected) {
    // A key that the expectation lacks makes at throw and so fails the test. A key that only the
    // expectation has goes unnoticed here.
    for (const auto& [key, value] : actual.items()) EXPECT_EQ(value, expected.at(key)) << key;
}

/// Calls `compare` for each pair of elements.
template <typename List, typename Compare>
void expectEach(const List& actual, const Json& expected, Compare compare) {
    // The sizes come first, so that the index below is valid in both lists. A wrong size leaves
    // only this function, and the caller goes on with its next list.
    ASSERT_EQ(actual.size(), expected.size());
    // HasFailure looks at the whole running test, so after a difference in one list the later
    // lists are compared by size alone. That keeps one wrong element from filling the log.
    for (size_t i = 0; i < actual.size() && !testing::Test::HasFailure(); ++i) {
        // Names the element in a failure message, by its name where it has one and by its place
        // where it has none, as with fades.
        SCOPED_TRACE(expected[i].contains("name") ? expected[i]["name"].dump() : std::to_string(i));
        compare(actual[i], expected[i]);
    }
}

// JSON has no number for minus infinity, so silence is written as a text. The overloads below let
// laneJson pick the right value by the type of the point.
Json valueJson(const VolumePoint& point) { return point.dB == silenceDB ? Json("-inf") : Json(point.dB); }
Json valueJson(const MutePoint& point) { return point.muted; }
Json valueJson(const PanPoint& point) { return point.pan; }
Json valueJson(const ParameterPoint& point) { return point.raw; }

template <typename Point>
Json laneJson(const Lane<Point>& lane) {
    // Each point becomes a pair of position and value, such as [48000, -6.0]. An absent lane gives
    // the same empty list as a lane without points, so the comparison does not tell the two apart.
    return mapped(lane.value_or(std::vector<Point>{}), [](const Point& point) {
        return Json{point.pos, valueJson(point)};
    });
}

template <typename Owner>
Json lanesJson(const Owner& owner) {
    return {{"volume", laneJson(owner.volume)},
            {"mute", laneJson(owner.mute)},
            {"pan", laneJson(owner.pan)},
            {"panR", laneJson(owner.panR)}};
}

// A track holds the clips of all its playlists together. Those that name a playlist other than the
// track's own name are dropped, and a clip that names none counts as active. The track itself
// stays as it is, since the clips are copied first.
std::vector<ZelNestedClip> activeClips(const ZelTrack& track) {
    auto clips = track.clips;
    std::erase_if(clips, [&](const auto& clip) { return clip.playlistName.value_or(track.name) != track.name; });
    return clips;
}

void expectAudioClip(const ZelNestedClip& clip, const Json& expected) {
    expectFields({{"name", orNull(clip.name)},
                  {"channel", orNull(clip.chanTargetLane)},
                  {"start", clip.start},
                  {"end", clip.end},
                  {"muted", clip.muted},
                  {"sourceFile", orNull(clip.sourceFile)},
                  {"sourceChannel", orNull(clip.chanSourceStart)},
                  {"sourceIn", clip.sourceIn},
                  {"gainDB", orNull(clip.gainDB)}},
                 expected);
    // The colour may be left out of the expectation; value then gives null, and the clip must have
    // no colour either.
    EXPECT_EQ(colorJson(clip.color), slotColorJson(expected.value("color", Json())));
}

// The fades hang on their clips, but the expectation lists them by themselves. The map brings them
// into the order of their source index, whichever clip holds them, and two fades of the same index
// become one entry, the later replacing the earlier.
void expectFades(const std::vector<ZelNestedClip>& clips, const Json& expected) {
    std::map<int64_t, Json> fades;
    for (const ZelNestedClip& clip : clips) {
        for (const ZelFade& fade : clip.fades) {
            const bool isOut = fade.direction == fadeDirection::out;
            // A fade out is held by its end and the expectation wants its start, so the length is
            // taken off: an end of 1000 and a length of 200 give 800. The shape is scaled by 16384
            // with its sign turned for a fade out, so 0.5 gives 8192 for a fade in and -8192 for a
            // fade out.
            fades[fade.sourceIndex] = {{"kind", fade.direction},
                                       {"channel", orNull(clip.chanTargetLane)},
                                       {"start", fade.start - (isOut ? fade.duration : 0)},
                                       {"length", fade.duration},
                                       {"slope", fade.curveSlope ? Json(rawText(*fade.curveSlope)) : Json()},
                                       {"shapeValue", fade.shape * (isOut ? -16384 : 16384)}};
        }
    }
    expectEach(mapped(fades, [](const auto& entry) { return entry.second; }), expected, expectFields);
}

void expectTimelineTrack(const ZelTrack& track, const Json& expected) {
    expectFields({{"name", track.name}, {"kind", orNull(track.typeRaw)}, {"format", track.format}}, expected);
    EXPECT_TRUE(track.fromOrderedTracks);
    auto playlists = expected["playlists"].get<std::vector<std::string>>();
    // A lone playlist is expected to leave the track without a playlist order. From two playlists
    // on their names must match, in whatever order they come.
    if (playlists.size() < 2) playlists.clear();
    EXPECT_THAT(track.extras->playlistOrder.value_or(std::vector<std::string>{}),
                testing::UnorderedElementsAreArray(playlists));
    // The clips of MIDI tracks are compared by expectMIDIClips, in a list of their own.
    if (track.kind.holdsMIDI()) return;
    expectEach(activeClips(track), expected["clips"], expectAudioClip);
    expectFades(activeClips(track), expected["fades"]);
}

// The expectation keeps the MIDI clips of the whole session in one flat list, so they are gathered
// track by track, each with the name of its track, and compared in that order.
void expectMIDIClips(const std::vector<ZelTrack>& tracks, const Json& expected) {
    std::vector<Json> clips;
    for (const ZelTrack& track : tracks) {
        if (!track.kind.holdsMIDI()) continue;
        for (const ZelNestedClip& clip : activeClips(track)) {
            const auto notes = mapped(clip.extras->midiNotes.value(), [](const ZelMIDINote& note) {
                return Json{{"tick", note.startTick},
                            {"pitch", note.pitch},
                            {"length", note.lengthTick},
                            {"velocity", note.velocity}};
            });
            // value throws where the reader left the controllers unset, so a list that was not
            // read is not taken for an empty one.
            EXPECT_THAT(clip.extras->midiControllers.value(), testing::IsEmpty());
            clips.push_back({{"track", track.name},
                             {"name", orNull(clip.name)},
                             {"start", clip.start},
                             {"end", clip.end},
                             {"muted", clip.muted},
                             {"lengthTicks", orNull(clip.extras->midiLengthTicks)},
                             {"notes", notes}});
        }
    }
    expectEach(clips, expected, expectFields);
}

void expectRulers(const ZelSession& session, const Json& expected) {
    expectEach(session.markers, expected["markers"], [](const ZelMarker& marker, const Json& entry) {
        expectFields({{"number", orNull(marker.number)}, {"name", marker.name}, {"position", marker.position}}, entry);
        // The markers are single points without a colour, so neither an end nor a colour may have
        // been made up for them.
        EXPECT_FALSE(marker.end || marker.color);
    });
    expectEach(session.tempoMap, expected["tempo"], [](const ZelTempoPoint& point, const Json& entry) {
        expectFields({{"tick", point.tick}, {"bpm", point.bpm}}, entry);
    });
    expectEach(session.meterMap, expected["meter"], [](const ZelMeterPoint& point, const Json& entry) {
        expectFields({{"tick", point.tick}, {"bar", point.bar}, {"num", point.num}, {"denom", point.denom}}, entry);
    });
}

// A video clip states its place in frames and in samples side by side. Both are compared, so a
// wrong conversion between them shows even when one of the two is right.
void expectVideoClip(const ZelVideoClip& clip, const Json& expected) {
    expectFields({{"track", clip.trackName},
                  {"sourceFile", clip.sourceFile},
                  {"startFrame", clip.timelineStartFrames},
                  {"lengthFrames", clip.durationFrames},
                  {"sourceInFrames", clip.sourceInFrames},
                  {"start", clip.timelineStartSamples},
                  {"end", clip.timelineStartSamples + clip.durationSamples},
                  {"sourceIn", clip.sourceInSamples}},
                 expected);
}

// Of the plug-in's state only the size is compared, not the bytes. An insert without any state
// makes value throw and fails the test.
void expectInsert(const ZelInsert& insert, const Json& expected) {
    expectFields({{"name", insert.name},
                  {"identifier", insert.identifier},
                  {"makerCode", orNull(insert.makerCode)},
                  {"productCode", orNull(insert.productCode)},
                  {"typeCode", orNull(insert.typeCode)},
                  {"slot", insert.slot},
                  {"bypassed", insert.bypassed},
                  {"stateBytes", insert.state.value().size()}},
                 expected);
    expectEach(insert.params, expected["params"], [](const ZelInsertParam& parameter, const Json& entry) {
        expectFields({{"name", parameter.name},
                      {"index", parameter.index},
                      {"isContinuous", parameter.isContinuous},
                      {"id", parameter.id},
                      {"points", laneJson<ParameterPoint>(parameter.points)}},
                     entry);
    });
}

// Goes over the same tracks as expectTimelineTrack, against the other half of the expectation, so
// both halves have to list the tracks in the order of the session.
void expectMixerTrack(const ZelTrack& track, const Json& expected) {
    expectFields({{"routingFolder", track.isRoutingFolder},
                  {"hidden", track.hidden},
                  {"active", track.active},
                  {"solo", track.solo},
                  {"soloSafe", track.soloSafe},
                  {"notes", track.commonExtras->notes},
                  {"output", orNull(track.commonExtras->output)},
                  {"extraOutputs", track.commonExtras->extraOutputs},
                  {"input", orNull(track.commonExtras->input)},
                  {"children", track.commonExtras->children},
                  {"tickBased", track.isTickBased}},
                 expected);
    expectFields(lanesJson(track.extras.get()), expected);
    EXPECT_EQ(colorJson(track.extras->color), slotColorJson(expected["colour"]));
    // Only whether there is a surround pan is compared, not its points.
    EXPECT_EQ(track.extras->surroundPan.empty(), expected["surround"].is_null());
    expectEach(track.extras->inserts, expected["insertDetails"], expectInsert);
    expectEach(track.extras->sends, expected["sends"], [](const ZelSend& send, const Json& entry) {
        expectFields({{"slot", orNull(send.slot)},
                      {"bus", send.bus},
                      {"active", send.active},
                      {"preFader", send.preFader},
                      {"muted", send.muted}},
                     entry);
        expectFields(lanesJson(send), entry);
    });
}

void expectPaths(const ZelSession& session, const Json& expected) {
    expectEach(session.buses, expected["buses"], [&](const ZelBus& bus, const Json& entry) {
        // A parent's id is used as its place in the list of buses. A bus without a parent asks for
        // place -1, which gives a null pointer and is then compared as null.
        const ZelBus* parent = elementAt(session.buses, bus.parentBusId.value_or(-1));
        expectFields({{"name", bus.name},
                      {"id", orNull(bus.id)},
                      {"format", bus.format},
                      {"parent", parent ? Json(parent->name) : Json()},
                      {"physical", bus.isPhysicalOutput},
                      {"hwPathIndex", orNull(bus.hwPathIndex)},
                      {"hwBindingName", orNull(bus.hwBindingName)},
                      {"defaultMonitor", bus.isDefaultMonitor},
                      {"channels", bus.channels},
                      {"deviceSlots", bus.deviceSlots}},
                     entry);
    });
    expectEach(session.hardwarePaths, expected["hardwarePaths"], [](const ZelHardwarePath& path, const Json& entry) {
        expectFields({{"name", path.name}, {"channels", path.channels}}, entry);
    });
}

// The expectation keeps timeline and mixer apart, so the tracks are gone through twice: once for
// names, playlists, clips and fades, once for routing, lanes, inserts and sends.
void expectSession(const ZelSession& session, const Json& timeline, const Json& mixer) {
    expectFields({{"product", orNull(session.ptProduct)},
                  {"version", orNull(session.ptVersion)},
                  {"platform", orNull(session.ptPlatform)},
                  {"sampleRate", session.sampleRate},
                  {"bitDepth", orNull(session.bitDepth)},
                  {"frameRate", session.frameRate.value().text()},
                  {"startTimecode", orNull(computePTXStats(session).sessionStartTC)},
                  {"panDepthDB", orNull(session.panDepthDB)},
                  {"mainTimeScale", orNull(session.mainTimeScale)}},
                 timeline);
    expectEach(session.tracks, timeline["tracks"], expectTimelineTrack);
    expectMIDIClips(session.tracks, timeline["midiClips"]);
    expectEach(session.videoClips, timeline["videoClips"], expectVideoClip);
    expectRulers(session, timeline);
    expectEach(session.tracks, mixer["tracks"], expectMixerTrack);
    expectPaths(session, mixer);
}

/// The session as an exported interchange file holds it.
ZelSession exportedSession(const std::string& path) {
    // The session goes through encode and decode before it is compared, so a value that was read
    // rightly but gets lost or altered in the interchange file fails as well.
    return ZelSerialization::decode(ZelSerialization::encode(importPTXSession(path))).session;
}

// The expectation lies beside its session: v2021.3-film.ptx has v2021.3-film.expected.json.
Json expectation(const std::string& path) { return parseJson(readTextFile(withoutExtension(path) + ".expected.json")); }

void expectSession(const ZelSession& session, const Json& expected) {
    expectSession(session, expected["timeline"], expected["mixer"]);
}

TEST(Corpus, EverySessionReadsAsExpected) {
    SKIP_WITHOUT_CORPUS();
    const auto paths = test::corpusFiles("ptx", "ptx");
    // With an empty list the loop below would pass without having compared anything.
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        expectSession(exportedSession(path), expectation(path));
    }
}

// Tests the comparison itself. Each case spoils one value in an expectation, and expectSession
// must report at least one difference; a field that the functions above forgot to compare would
// show up here.
TEST(Corpus, AnyDifferenceFromTheExpectationIsReported) {
    SKIP_WITHOUT_CORPUS();
    // The value becomes a floating number on the way, but JSON numbers compare by value, so only
    // the added 1 makes a difference.
    const auto bump = [](Json& value) { value = value.get<double>() + 1; };
    const auto dropLast = [](Json& list) { list.erase(list.size() - 1); };
    // The inner function keeps its own copy of the replacement, as the outer one has long returned
    // when the case runs.
    const auto replaceWith = [](Json replacement) { return [=](Json& value) { value = replacement; }; };
    const struct {
        std::string_view session;
        std::string pointer;
        std::function<void(Json&)> change;
    } cases[] = {
        {"v2021.3-film", "/timeline/tracks/2/clips/3/start", bump},
        {"v2021.3-film", "/timeline/tracks/2/clips/3/end", bump},
        {"v2021.3-film", "/timeline/tracks/2/clips/3/sourceIn", bump},
        {"v2021.3-film", "/timeline/tracks/2/clips/15/sourceChannel", replaceWith(0)},
        {"v2021.3-film", "/timeline/tracks/2/clips/15/channel", replaceWith(0)},
        {"v2021.3-film", "/timeline/tracks/2/clips/3/sourceFile", replaceWith("other.wav")},
        {"v2021.3-film", "/timeline/tracks/2/clips/3/gainDB", bump},
        {"v2021.3-film", "/timeline/tracks/2/clips", dropLast},
        {"v2021.3-film", "/timeline/tracks/2/fades/0/length", bump},
        {"v2021.3-film", "/timeline/tracks/2/fades/1/start", bump},
        {"v2021.3-film", "/timeline/tracks/2/fades", dropLast},
        {"v2021.3-film", "/timeline/markers/0/position", bump},
        {"v2021.3-film", "/timeline/videoClips/0/start", bump},
        {"v2021.3-film", "/timeline/tempo/0/bpm", bump},
        {"v2021.3-film", "/mixer/tracks/2/output", replaceWith("Out 1-2")},
        {"v2021.3-film", "/mixer/tracks/2/sends/0/bus", replaceWith("AUX")},
        {"v2021.3-film", "/mixer/tracks/2/sends/0/volume/2/1", bump},
        {"v2021.3-film", "/mixer/tracks/2/volume/0/1", bump},
        {"v2021.3-film", "/mixer/tracks/2/panR/0/1", replaceWith(-100)},
        {"v2021.3-film", "/mixer/buses/0/channels", bump},
        {"v2021.3-film", "/mixer/buses/0/deviceSlots", dropLast},
        {"v2020.9-song", "/timeline/midiClips/0/notes/0/pitch", bump},
        {"v2020.9-song", "/timeline/midiClips/0/start", bump},
        {"v2020.9-song", "/timeline/meter/1/tick", bump},
    };
    // Each session is read once and kept for its further cases, since only the expectation changes
    // between them.
    std::map<std::string_view, ZelSession> sessions;
    for (const auto& [name, pointer, change] : cases) {
        const std::string path = test::corpusPath(fmt::format("ptx/{}.ptx", name));
        if (!sessions.contains(name)) sessions[name] = exportedSession(path);
        // Read afresh for each case, so that the change of one case does not carry over into the
        // next.
        Json expected = expectation(path);
        // at throws when the pointer leads nowhere, so a mistyped case fails instead of adding a
        // value that nothing compares.
        change(expected.at(Json::json_pointer(pointer)));

        testing::TestPartResultArray differences;
        {
            // While this reporter lives, failures of this thread go into the list and do not fail
            // the test. HasFailure does not see them either, so expectEach walks its lists to the
            // end. The scope has to close before the check below, whose own failure would
            // otherwise be caught too.
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &differences);
            expectSession(sessions[name], expected);
        }
        EXPECT_GT(differences.size(), 0) << name << pointer;
    }
}

TEST(Corpus, EachClipLiesInsideTheFileThatThePoolDescribes) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const ZelSession session = exportedSession(path);
        std::map<std::string, ZelPoolFile> files;
        // Clips name their file by its display name, so the pool is indexed by it. Of two files
        // with one name the later stays.
        for (const ZelPoolFile& file : session.poolFiles) files[file.displayName()] = file;
        for (const ZelTrack& track : session.tracks) {
            if (track.kind.holdsMIDI()) continue;
            for (const ZelNestedClip& clip : track.clips) {
                // A clip that names no file, or one that the pool does not hold, throws here and
                // fails the test.
                const ZelPoolFile& file = files.at(clip.sourceFile.value());
                // The clip's end within its file: entering at 1000 and lying from 5000 to 8000, a
                // clip needs 4000 frames. The end is exclusive, so it may equal the length.
                EXPECT_LE(clip.sourceIn + clip.end - clip.start, file.durationFrames) << file.path;
                // Channels count from 0, so the channel has to lie below the number of channels. A
                // clip without a source channel passes, as an empty optional is less than any set
                // value.
                EXPECT_LT(clip.chanSourceStart, file.channelsHint) << file.path;
            }
        }
    }
}

TEST(Corpus, StatisticsCountTheFilmSession) {
    SKIP_WITHOUT_CORPUS();
    // Counted on the session as imported, without the way through the interchange file.
    const PTXStats stats = computePTXStats(importPTXSession(test::corpusPath("ptx/v2021.3-film.ptx")));
    EXPECT_EQ(stats.frameRate, "25 fps");
    EXPECT_THAT((std::vector{stats.trackCount, stats.clipCount, stats.fadeCount, stats.videoTrackCount,
                             stats.videoClipCount, stats.videoFileCount}),
                testing::ElementsAre(54, 379, 459, 1, 1, 1));
}

}  // namespace
}  // namespace quorvel::ptx::read
