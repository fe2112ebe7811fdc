#include <fmt/core.h>
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <set>
#include <typeindex>

#include "model/zel/layout.hpp"
#include "model/zel/zel_serialization.hpp"
#include "support/json.hpp"

namespace quorvel {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

/// Every key of the format, each with a value that is not its default.
constexpr std::string_view everyKey = R"({"zel": 1, "audioDir": "", "session": {
"sampleRate": 96000, "bitDepth": 32, "frameRate": {"num": 30000, "den": 1001, "drop": true}, "panDepthDB": -4.5,
"interleaved": true, "lengthSeconds": 60, "mainTimeScale": 2, "showComments": false, "tempo": 90.5,
"startTcSeconds": 3600.5, "ptVersion": "v", "ptProduct": "p", "ptPlatform": "MacOS", "hasRoutingData": true,
"audioAbsPaths": {"a.wav": "/x/a.wav"}, "pathOverrides": {"b.wav": "/y/b.wav"},
"buses": [{"name": "FX", "format": "5.1", "color": [1, 2, 3], "id": 4, "parentBusId": 5, "channels": 6,
  "isPhysicalOutput": true, "isDefaultMonitor": true, "hwPathIndex": 7, "hwBindingName": "Out", "deviceSlots": [8],
  "subPaths": [{"name": "S", "format": "mono", "channels": [1], "heightChannels": [9], "isRouted": true}]}],
"masterInserts": [{"slot": 1, "name": "n", "format": "f", "identifier": "i", "bypassed": true, "makerCode": "m",
  "productCode": "p", "typeCode": "t", "state": "AQI=", "hostLine": "l", "hostBody": "b", "hostFXID": "x",
  "presetName": "r", "wet": 0.5, "offline": true, "ptSlotBody": "Aw==", "params": [{"index": 3, "id": "d", "name": "e",
  "isContinuous": false, "points": [[1, 2]], "lane": [[1, 0.25], [2, 0.5, 3]]}]}],
"hardwareBuses": [{"name": "H", "format": "mono", "channels": [3], "outputName": "O"}],
"hardwarePaths": [{"name": "P", "channels": []}],
"poolFiles": [{"path": "/a.wav", "name": "a", "durationFrames": 1, "channelsHint": 2, "isOurOwnFile": true}],
"tempoMap": [{"tick": 1, "bpm": 60.5, "linear": true}], "meterMap": [{"tick": 1, "bar": 2, "num": 3, "denom": 8}],
"markers": [{"name": "M", "position": 1, "color": [4, 5, 6], "number": 2, "tickPosition": 3, "kind": "k", "end": 4}],
"groups": [{"name": "G", "tracks": ["T"], "isEditGroup": false, "isMixGroup": true}],
"ptHints": {"removeCRSubPaths": true, "crFormat": "7.1", "emitBusSubPaths": true, "removeControlRoom": true,
  "crSubPaths": [{"name": "C", "format": "stereo", "channels": []}]},
"videoClips": [{"trackName": "V", "sourceFile": "v.mov", "timelineStartFrames": 1, "timelineStartSamples": 2,
  "sourceInFrames": 3, "sourceInSamples": 4, "durationFrames": 5, "durationSamples": 6, "playlistName": "p",
  "absolutePath": "/v.mov"}],
"tracks": [{"name": "T", "kind": "Odd", "format": "stereo", "output": "o", "extraOutputs": ["e"], "input": "i",
  "color": [7, 8, 9], "active": false, "hidden": true, "solo": true, "soloSafe": true, "isTickBased": true,
  "volume": [[0, "-inf", 2], [5, -6.5]], "mute": [[0, 1], [9, 0]], "pan": [[0, -50]], "panR": [], "panStaticL": -1,
  "panStaticR": 1, "inserts": [{"slot": 0}], "activePlaylistIndex": 0, "notes": "n", "children": ["c"],
  "typeRaw": "Audio", "formatRaw": "stereo", "isTickBasedRaw": false, "fromOrderedTracks": true,
  "isRoutingFolder": true, "playlistOrder": [], "playlists": [{"name": "P", "clips": []}],
  "surroundPan": [{"isStereo": true, "frontPan": [[0, 1]], "rearPan": [[0, 2]], "frontRear": [[0, 3]],
    "divergenceFront": [[0, 4]], "divergenceRear": [[0, 5]], "divergenceFR": [[0, 6]], "centerPercent": [[0, 7]],
    "lfe": [[0, "-inf"]], "frontPanR": [[0, 9]], "rearPanR": [[0, 10]], "frontRearR": [[0, 11]],
    "divergenceFrontR": [[0, 12]], "divergenceRearR": [[0, 13]], "divergenceFRR": [[0, 14]],
    "centerPercentR": [[0, 15]], "lfeR": [[0, -1.5]], "sidePercent": [[0, 17]], "sidePercentR": [[0, 18]],
    "size": [[0, 19]], "sizeR": [[0, 20]], "heightL": [[0, 21]], "heightR": [[0, 22, 1]]}],
  "sends": [{"bus": "FX", "slot": 9, "preFader": true, "preFX": true, "active": false, "muted": true, "mute": [],
    "volume": [[0, 1.5]], "pan": [[0, 1]], "panR": [[0, 2]], "surround": {}}],
  "midiClips": [{"name": "m", "positionTick": 1, "lengthTick": 2, "muted": true, "notes": [[1, 2, 3, 4, 5]],
    "controllers": [{"ctrlType": 1, "ctrlNum": 7, "channel": 3, "breakpoints": [[1, -2]]}]}],
  "midiPlaylists": [{"name": "q", "clips": [{"name": "", "positionTick": 0, "lengthTick": 0}]}],
  "clips": [{"start": 1, "end": 2, "name": "", "sourceFile": "a.wav", "sourceIn": 3, "tickPosition": 4, "muted": true,
    "loop": true, "loopSection": {"start": 5, "length": 6}, "color": [0, 0, 0], "chanTargetLane": 0,
    "chanSourceStart": 1, "chanSourceCount": 2,
    "gainDB": "-inf", "gainBreakpoints": [], "midiNotes": [[1, 2, 3, 4]], "midiControllers": [], "midiLengthTicks": 5,
    "playlistName": "P", "playRate": 1.5, "preservePitch": true, "pitchSemis": -2.5, "clipPan": 0.5, "takeIndex": 0,
    "takes": [{"start": 0, "end": 0, "gainDB": -3.5, "takes": [{"start": 7, "end": 8}]}],
    "fades": [{"direction": "crossfade", "start": 1, "duration": 2, "sourceIndex": 0, "curveSlope": "s_curve",
      "shape": 0.5, "curvature": 0.25, "region": "r"}]}]}]}})";

/// Converts to any member of an aggregate, so that the most of them that braces take is the number of its members.
struct AnyMember {
    template <typename T>
    operator T&() const;  // NOLINT(google-explicit-constructor)
    template <typename T>
    operator T&&() const;  // NOLINT(google-explicit-constructor)
};

template <typename T, size_t... Index>
constexpr bool bracesTake(std::index_sequence<Index...>) {
    return requires { T{(void(Index), AnyMember{})...}; };
}

/// The direct members of an aggregate, a base counting as one.
template <typename T, size_t Count = 0>
constexpr size_t memberCount() {
    if constexpr (bracesTake<T>(std::make_index_sequence<Count + 1>{})) {
        return memberCount<T, Count + 1>();
    } else {
        return Count;
    }
}

/// The record that a key's member lies in, the extras on the heap that it lies among, if any, and its type.
template <typename K>
struct KeyParts;
template <zel::Written When, typename Record, typename Member>
struct KeyParts<zel::Key<When, Record, Member>> {
    using Owner = Record;
    using Extras = void;
    using Value = Member;
};
template <zel::Written When, typename Record, typename Extra, typename Member>
struct KeyParts<zel::ExtraKey<When, Record, Extra, Member>> {
    using Owner = Record;
    using Extras = Extra;
    using Value = Member;
};

/// Where in a record each member that is written, or left out on purpose, lies: one place for each member. The extras
/// that it holds on the heap are one member of it.
template <typename Record>
std::set<ptrdiff_t> placesOfStoredMembers() {
    const Record record{};
    std::set<ptrdiff_t> places;
    const auto add = [&](const auto& member) {
        places.insert(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&record));
    };
    zel::forEach(zel::keys<Record>, [&]<typename K>(const K& key) {
        if constexpr (requires { key.extras; }) {
            add(record.*key.extras);
        } else {
            add(record.*key.member);
        }
    });
    zel::forEach(zel::columns<Record>.members, [&](const auto& column) { add(record.*column); });
    zel::forEach(zel::unstored<Record>, [&](const auto& member) { add(record.*member); });
    return places;
}

/// Where in a record's extras each member that its keys write, or that the extras leave out on purpose, lies.
template <typename Record, typename Extras>
std::set<ptrdiff_t> placesOfStoredExtras() {
    const Extras extras{};
    std::set<ptrdiff_t> places;
    const auto add = [&](const auto& member) {
        places.insert(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&extras));
    };
    zel::forEach(zel::keys<Record>, [&]<typename K>([[maybe_unused]] const K& key) {
        if constexpr (std::is_same_v<typename KeyParts<K>::Extras, Extras>) add(extras.*key.member);
    });
    zel::forEach(zel::unstored<Extras>, [&](const auto& member) { add(extras.*member); });
    return places;
}

/// The members of a record that has no base, or of one and of its base.
template <typename Record, typename Base = void>
constexpr size_t allMembers() {
    if constexpr (std::is_void_v<Base>) {
        return memberCount<Record>();
    } else {
        return memberCount<Record>() - 1 + memberCount<Base>();
    }
}

/// What a member holds at heart: the element of a list, of a list on the heap, of an optional or of a lane, the value
/// of a map.
template <typename T>
struct Held {
    using Type = T;
};
template <typename T>
struct Held<std::vector<T>> : Held<T> {};
template <typename T>
struct Held<std::optional<T>> : Held<T> {};
template <typename T>
struct Held<HeapOptional<T>> : Held<T> {};
template <typename T>
struct Held<HeapList<T>> : Held<T> {};
template <typename Key, typename Value>
struct Held<std::map<Key, Value>> : Held<Value> {};

/// A record that a .zel file stores: the members that it stores or leaves out on purpose, and all its members, those
/// of a base each counted.
struct StoredRecord {
    std::string name;
    size_t storedMembers = 0;
    size_t allMembers = 0;
};
using StoredRecords = std::map<std::type_index, StoredRecord>;

template <typename Record>
void addStoredRecords(StoredRecords& records);

/// Adds the records that a member of this type holds.
template <typename Value>
void addHeldRecords(StoredRecords& records) {
    using Inner = typename Held<Value>::Type;
    if constexpr (zel::StoredAsObject<Inner> || zel::StoredAsArray<Inner>) {
        addStoredRecords<Inner>(records);
    } else if constexpr (std::is_same_v<Inner, ZelSurroundPan>) {
        // A surround panner is written lane by lane.
        const ZelSurroundPan panner;
        forEachSurroundLane(
            [&](const char*, const auto& lane) { addHeldRecords<std::remove_cvref_t<decltype(lane)>>(records); },
            panner);
    }
}

/// Adds the record and, each once, every record that the layout reaches from its keys.
template <typename Record>
void addStoredRecords(StoredRecords& records) {
    if (records.contains(typeid(Record))) return;
    StoredRecord& record = records[typeid(Record)];
    record.name = typeid(Record).name();
    record.storedMembers = placesOfStoredMembers<Record>().size();
    record.allMembers = memberCount<Record>();
    // A key of a base's member is the base's: the base counts as one member of the record, its members each as one.
    std::set<std::type_index> bases;
    zel::forEach(zel::keys<Record>, [&]<typename K>(const K&) {
        using Owner = typename KeyParts<K>::Owner;
        using Extras = typename KeyParts<K>::Extras;
        if (!std::is_same_v<Owner, Record> && bases.insert(typeid(Owner)).second) {
            record.allMembers += memberCount<Owner>() - 1;
        }
        // The extras on the heap are a record of their own, which the keys of their owner reach into.
        if constexpr (!std::is_void_v<Extras>) {
            if (!records.contains(typeid(Extras))) {
                records[typeid(Extras)] = {.name = typeid(Extras).name(),
                                           .storedMembers = placesOfStoredExtras<Record, Extras>().size(),
                                           .allMembers = memberCount<Extras>()};
            }
        }
        addHeldRecords<typename KeyParts<K>::Value>(records);
    });
}

/// Reads the text as a file is read, a few bytes at a time.
ZelSerialization::Document decodedInPieces(std::string_view text, size_t pieceSize,
                                           ZelSerialization::TrackLimit* limit = nullptr) {
    size_t at = 0;
    return ZelSerialization::decode(
        [&] {
            const std::string_view piece = text.substr(at, pieceSize);
            at += piece.size();
            return piece;
        },
        limit);
}

Json rewritten(std::string_view text) {
    const auto [session, audioDir] = ZelSerialization::decode(text);
    return parseJson(ZelSerialization::encode(session, audioDir));
}

TEST(ZelFile, EveryKeySurvivesReadingAndWriting) {
    EXPECT_EQ(Json::diff(parseJson(everyKey), rewritten(everyKey)), Json::array());

    const ZelSession session = ZelSerialization::decode(everyKey).session;
    EXPECT_EQ(ZelSerialization::decode(ZelSerialization::encode(session)).session, session);
    EXPECT_EQ(session.tracks.at(0).extras->volume, (Lane<VolumePoint>{{{0, silenceDB, 2}, {5, -6.5}}}));
}

TEST(ZelFile, ValuesOutOfRangeAreClampedAndPointsThatAreTooShortSkipped) {
    const std::pair<std::string, std::string> trackKeys[] = {
        {R"("color": [300, -5, 12], "active": 0)", R"("color": [255, 0, 12], "active": false)"},
        {R"("volume": [[0, "-inf", 2], [10], [], [20, -6.5]])", R"("volume": [[0, "-inf", 2], [20, -6.5]])"},
        {R"("mute": [[0, 1], [10, 0.5], [20]], "unknown": {"x": [1]})", R"("mute": [[0, 1], [10, 0]])"},
        {R"("clips": [{}], "panStaticL": 1e300)",
         R"("clips": [{"start": 0, "end": 0}], "panStaticL": 9223372036854775807)"},
        {R"("clips": [{"loop": true, "loopSection": {"start": 5}}, {"loopSection": {"start": -1, "length": 4}},
            {"loopSection": {"start": 0, "length": 0}}, {"loopSection": {"start": 2.0, "length": 1}}])",
         R"("clips": [{"start": 0, "end": 0, "loop": true}, {"start": 0, "end": 0}, {"start": 0, "end": 0},
            {"start": 0, "end": 0, "loopSection": {"start": 2, "length": 1}}])"},
        {R"("inserts": [{"params": [{"lane": []}]}])",
         R"("inserts": [{"slot": 0, "params": [{"index": 0, "id": "", "name": ""}]}])"}};
    for (const auto& [given, kept] : trackKeys) {
        EXPECT_EQ(rewritten(R"({"zel": 1.0, "session": {"tracks": [{)" + given + "}]}}")["session"]["tracks"][0],
                  parseJson(R"({"name": "", "kind": "audio", "format": "mono", )" + kept + "}"));
    }
    for (const std::string rate : {R"({"num": 25})", R"({"num": 25, "den": 0})", R"({"num": -1e99, "den": -1})"}) {
        EXPECT_EQ(ZelSerialization::decode(R"({"zel": 1, "session": {"frameRate": )" + rate + "}}").session,
                  ZelSession{});
    }
}

TEST(ZelFile, AKnownKeyOfAnotherTypeIsRefusedWithItsPath) {
    const std::pair<std::string, std::string> sessions[] = {
        {R"("sampleRate": "x")", R"("sampleRate" at session.sampleRate must be a whole number, not a string)"},
        {R"("sampleRate": 48000.9)",
         R"("sampleRate" at session.sampleRate must be a whole number, not a number with a fraction)"},
        {R"("tempoMap": [{"tick": 0, "bpm": true}])",
         R"("bpm" at session.tempoMap[0].bpm must be a number, not a boolean)"},
        {R"("tracks": [{"clips": [{"start": true}]}])",
         R"("start" at session.tracks[0].clips[0].start must be a whole number, not a boolean)"},
        {R"("tracks": [{"color": [1, 2, 12.7]}])",
         R"("color" at session.tracks[0].color[2] must be a whole number, not a number with a fraction)"},
        {R"("tracks": [{"clips": [{"loopSection": {"start": 2.5, "length": 1}}]}])",
         R"("start" at session.tracks[0].clips[0].loopSection.start must be a whole number, not a number with a)"},
        {R"("tracks": [{"volume": [[0, true]]}])", R"(volume[0][1] must be a number or "-inf", not a boolean)"},
        {R"("tracks": {"a": 1})", R"("tracks" at session.tracks must be a list, not an object)"},
        {R"("tracks": [{}, 5])", R"("tracks" at session.tracks[1] must be an object, not a number)"},
        {R"("tracks": [{"color": [1, 2]}])", R"(at session.tracks[0].color must be a list of three numbers)"},
        {R"("tracks": [{"solo": "true"}])", R"("solo" at session.tracks[0].solo must be a number, not a string)"},
        {R"("tracks": [{"extraOutputs": ["A", 1]}])", R"(at session.tracks[0].extraOutputs[1] must be a text)"},
        {R"("tracks": [{"kind": 3}])", R"("kind" at session.tracks[0].kind must be a text, not a number)"},
        // Tracks are read as the file is parsed; one that does not read is named at its place among them.
        {R"("tracks": [{}, {"name": "B"}, {"kind": 3}, {}])", R"("kind" at session.tracks[2].kind must be a text)"},
        {R"("tracks": [{}, [], {}])", R"("tracks" at session.tracks[1] must be an object, not an array)"},
        // So are their clips, and one that does not read is named at its place among them too.
        {R"("tracks": [{"clips": [{}, {}]}, {"clips": [{}, {}, {"start": "x"}, {}]}])",
         R"("start" at session.tracks[1].clips[2].start must be a whole number, not a string)"},
        {R"("tracks": [{"clips": [{}, {}]}, {"clips": [{}, {"start": 1}], "kind": 3}])",
         R"("kind" at session.tracks[1].kind must be a text, not a number)"},
        {R"("tracks": [{"clips": [{}, 7]}])", R"("clips" at session.tracks[0].clips[1] must be an object, not a)"},
        {R"("tracks": [{"pan": [[0, 1], [1, "2"]]}])", R"(pan must be a list of points, each a list of numbers)"},
        {R"("tracks": [{"volume": [[0, 1], ["a", 3]]}])", R"(volume[1][0] must be a whole number, not a string)"},
        {R"("tracks": [{"volume": [[0, 1], [20, "x"]]}])", R"(volume[1][1] must be a number or "-inf", not a)"},
        {R"("tracks": [{"clips": [{"gainDB": "loud"}]}])", R"(clips[0].gainDB must be a number or "-inf", not a)"},
        {R"("tracks": [{"clips": [{"loopSection": [0, 4]}]}])", R"(loopSection must be an object, not an array)"},
        {R"("tracks": [{"inserts": [{"state": "A Q="}]}])", R"(inserts[0].state must be a text in base64)"},
        // So are the pool files.
        {R"("poolFiles": [{"path": "/a.wav"}, {"path": 5}])",
         R"("path" at session.poolFiles[1].path must be a text, not a number)"},
        {R"("poolFiles": [{"path": "/a.wav"}, 5])", R"(at session.poolFiles[1] must be an object, not a number)"},
        // So are the markers, which are refused in the session's turn, after the keys in front of them.
        {R"("markers": [{"name": "A", "position": 0}, {"name": "B", "position": 5}, {"name": 3, "position": 9}])",
         R"("name" at session.markers[2].name must be a text, not a number)"},
        {R"("markers": [{"name": "A", "position": 0}, {"name": 3, "position": 9}], "sampleRate": "x")",
         R"("sampleRate" at session.sampleRate must be a whole number, not a string)"},
        {R"("markers": [{"name": "A", "position": 0}, 5, {"name": 3}])",
         R"(at session.markers[1] must be an object, not a number)"},
        {R"("frameRate": {"num": "25", "den": 1})", R"("num" at session.frameRate.num must be a whole number)"},
        {R"("audioAbsPaths": {"a": 1})", R"(at session.audioAbsPaths must be an object of texts, not an object)"}};
    for (const auto& [given, message] : sessions) {
        EXPECT_THAT([&] { ZelSerialization::decode(R"({"zel": 1, "session": {)" + given + "}}"); },
                    ThrowsMessage<ZelSerialization::ZelError>(HasSubstr(message)))
            << given;
    }
}

TEST(ZelFile, EveryMemberOfTheHubHasAKeyOrIsLeftOutOnPurpose) {
    StoredRecords records;
    addStoredRecords<ZelSession>(records);
    for (const auto& [type, record] : records) EXPECT_EQ(record.storedMembers, record.allMembers) << record.name;
    // The records are found through every kind of member that holds them: a list, a list on the heap, an optional, an
    // optional on the heap, a lane, a panner's lanes and the extras that a record holds on the heap.
    for (const std::type_index reached :
         {std::type_index(typeid(ZelTrack)), std::type_index(typeid(ZelTrackExtras)),
          std::type_index(typeid(ZelTrackCommonExtras)), std::type_index(typeid(ZelClipExtras)),
          std::type_index(typeid(ZelFrameRate)), std::type_index(typeid(ZelLoopSection)),
          std::type_index(typeid(VolumePoint)), std::type_index(typeid(SurroundPoint)),
          std::type_index(typeid(ZelMIDINote))}) {
        EXPECT_TRUE(records.contains(reached)) << reached.name();
    }
    EXPECT_EQ(records.at(typeid(ZelTrack)).allMembers, (allMembers<ZelTrack, ZelTrackCommon>()));

    // A surround panner is written lane by lane.
    const ZelSurroundPan panner;
    std::set<const void*> lanes{&panner.isStereo};
    forEachSurroundLane([&](const char*, const auto& lane) { lanes.insert(&lane); }, panner);
    EXPECT_EQ(lanes.size(), (allMembers<ZelSurroundPan, SurroundLanes<SurroundPoint, VolumePoint>>()));

    // The count sees a member that a record gains without a key.
    struct WithAnother : ZelTrackCommon {
        int64_t unkeyed = 0;
    };
    EXPECT_EQ((allMembers<WithAnother, ZelTrackCommon>()), memberCount<ZelTrackCommon>() + 1);
}

TEST(ZelFile, ReadsAFileInPiecesAsItReadsItWhole) {
    const ZelSerialization::Document whole = ZelSerialization::decode(everyKey);
    for (const size_t pieceSize : {size_t{1}, size_t{7}, everyKey.size()}) {
        const ZelSerialization::Document read = decodedInPieces(everyKey, pieceSize);
        EXPECT_EQ(read.session, whole.session) << pieceSize;
        EXPECT_EQ(read.audioDir, whole.audioDir) << pieceSize;
    }
    // In pieces the depth is checked as the reading reaches it, at the same depth as in a whole text.
    const std::pair<int, std::string> nestings[] = {{512, "missing envelope"}, {513, "nested deeper than 512 levels"}};
    for (const auto& [depth, message] : nestings) {
        const std::string text = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_THAT([&] { ZelSerialization::decode(text); }, ThrowsMessage<Error>(HasSubstr(message))) << depth;
        EXPECT_THAT([&] { decodedInPieces(text, 64); }, ThrowsMessage<Error>(HasSubstr(message))) << depth;
    }
}

// The names of many tracks are read into blocks that they share: each keeps its own text, across the blocks' ends and
// beyond the reading, long or short, and the names in a folder's list are read so too.
TEST(ZelFile, NamesReadSideBySideKeepTheirOwnTexts) {
    std::vector<std::string> names;
    for (size_t index = 0; index < 12000; ++index) names.push_back(fmt::format("Track {}", index));
    names.push_back(std::string(300, 'L'));
    names.push_back("");
    std::string text = R"({"zel": 1, "session": {"tracks": [)";
    for (const std::string& name : names) text += fmt::format(R"({{"name": "{}", "children": ["{}"]}},)", name, name);
    text.back() = ']';
    text += "}}";
    const ZelSerialization::Document read = decodedInPieces(text, 4096);
    ASSERT_EQ(read.session.tracks.size(), names.size());
    for (size_t index = 0; index < names.size(); ++index) {
        const ZelTrack& track = read.session.tracks[index];
        EXPECT_EQ(track.name, names[index]);
        ASSERT_EQ(track.commonExtras->children.size(), 1);
        EXPECT_EQ(track.commonExtras->children.front(), names[index]);
    }
}

TEST(ZelFile, TracksBeyondTheMostToKeepAreReadAndCountedButNoneIsKept) {
    const auto tracks = [](const std::string& last) {
        return R"({"zel": 1, "session": {"tracks": [{"name": "A"}, {"name": "B"}, {"name": "C"}, )" + last + "]}}";
    };
    ZelSerialization::TrackLimit four{.most = 4};
    EXPECT_EQ(decodedInPieces(tracks("{}"), 5, &four).session.tracks.size(), 4);
    EXPECT_EQ(four.beyond, 0);
    ZelSerialization::TrackLimit two{.most = 2};
    EXPECT_TRUE(decodedInPieces(tracks(R"({"clips": [{"start": 1}]})"), 5, &two).session.tracks.empty());
    EXPECT_EQ(two.beyond, 2);
    // A track that does not read is still refused, at its place.
    ZelSerialization::TrackLimit again{.most = 2};
    EXPECT_THAT([&] { decodedInPieces(tracks(R"({"clips": [{}, {"end": "x"}]})"), 5, &again); },
                ThrowsMessage<ZelSerialization::ZelError>(HasSubstr("at session.tracks[3].clips[1].end must be")));
}

TEST(ZelFile, RefusesWhatItCannotCarry) {
    const std::pair<std::string, std::string> files[] = {
        {R"({"zel": 2})", "Unsupported .zel version 2 (this build reads 1)"},
        {R"({"zel": 1.5})", "Not an .zel file (missing envelope)"},
        {"[]", "Not an .zel file (missing envelope)"},
        {R"({"zel": 1})", R"(key "session" at session must be an object, and it is missing)"},
        {R"({"zel": 1, "session": [1, 2]})", R"(key "session" at session must be an object, not an array)"},
        {R"({"zel": 1, "session": {}, "audioDir": 5})", R"("audioDir" at audioDir must be a text, not a number)"},
        {"", "Invalid JSON"},
        {std::string(100000, '['), "nested deeper than 512 levels"}};
    for (const auto& file : files) {
        EXPECT_THAT([&] { ZelSerialization::decode(file.first); }, ThrowsMessage<Error>(HasSubstr(file.second)));
        EXPECT_THAT([&] { decodedInPieces(file.first, 3); }, ThrowsMessage<Error>(HasSubstr(file.second)));
    }
    EXPECT_THROW(ZelSerialization::encode({.panDepthDB = NAN}), ZelSerialization::ZelError);
}

}  // namespace
}  // namespace quorvel
