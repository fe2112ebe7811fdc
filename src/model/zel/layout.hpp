/*
 * Describes at compile time how each record of a session maps to JSON. A record has either a tuple
 * of keys, which makes it an object, or a list of columns, which makes it an array of numbers; the
 * two concepts read that choice from the tables, and the encoder picks its overload by them.
 * `forEach` then walks the chosen table and hands over each entry, through which the member is
 * reached. The key names and the order of the columns are the file format itself, so changing
 * either changes how existing files are read.
 */
#pragma once

#include <tuple>

#include "model/zel_session.hpp"

// The layout of a .zel file, written down once for its reader and its writer. A key that is missing leaves the member
// at its default; one whose value has another type stops the reading.

namespace quorvel::zel {

/// When a key is written.
enum class Written {
    // Binds the writer only: on reading, a missing key of this sort leaves the default in place
    // like any other.
    always,
    // The default is the one in a default-made record, which need not be zero or empty. Changing a
    // member's default therefore also changes what existing files without the key mean.
    unlessDefault,
    unlessEmpty,  ///< An optional list that is left out when it is absent and when it is empty.
    asGain,       ///< An optional gain, with "-inf" for a value that is not finite.
};

/// A key of an object and the member that its value goes to.
template <Written When, typename Record, typename Value>
struct Key {
    static constexpr Written when = When;
    // Only the pointer is kept, so the name has to outlive the key, as a string literal does.
    // Renaming a key raises no error for older files: the old name is passed over as unknown and
    // the member stays at its default.
    const char* name;
    Value Record::*member;

    const Value& of(const Record& record) const { return record.*member; }
    // Const because the key itself doesn't change; the record that it points into does.
    Value& toChange(Record& record) const { return record.*member; }
};

/// A key of a member among those that a record holds on the heap, which its reading makes only for a key that is
/// there.
template <Written When, typename Record, typename Extras, typename Value>
struct ExtraKey {
    static constexpr Written when = When;
    const char* name;
    HeapRecord<Extras> Record::*extras;
    Value Extras::*member;

    // The encoder calls this on the record and on a default one for each such key, so it has to
    // work where no extras were ever edited.
    const Value& of(const Record& record) const { return (record.*extras).get().*member; }
    // Goes through `edit()` and not `get()`, so call it only once there is a value to store, or
    // records without extras would gain them.
    Value& toChange(Record& record) const { return (record.*extras).edit().*member; }
};

/// A key, by default left out where the member holds its default.
template <Written When = Written::unlessDefault, typename Record, typename Value>
constexpr Key<When, Record, Value> key(const char* name, Value Record::*member) {
    // `When` comes first so that a call can name it alone, as in key<always>("name", ...), while
    // the record and value types are deduced from the member pointer.
    return {name, member};
}

/// A key of a member that the record holds among those on the heap.
template <Written When = Written::unlessDefault, typename Record, typename Extras, typename Value>
constexpr ExtraKey<When, Record, Extras, Value> key(const char* name, HeapRecord<Extras> Record::*extras,
                                                    Value Extras::*member) {
    // Both pointers must agree on `Extras`, so naming a member with the wrong group of extras
    // doesn't compile.
    return {name, extras, member};
}

/// The keys of a record that is stored as an object.
template <typename Record>
inline constexpr auto keys = std::tuple{};

/// The members of a record that is stored as an array of numbers. The first `required` are always there; one more
/// is written when it is not 0.
template <typename... Members>
struct Columns {
    // The member types are deduced from the arguments, so `Columns{0}` has no members at all. A
    // column's place is its only name in the file: a new one can go only at the end, and
    // reordering them swaps the meaning of stored numbers.
    constexpr Columns(size_t count, Members... all) : required(count), members(all...) {}
    // At most one member may follow the required ones. With two, leaving out the first for being 0
    // would move the second into its place.
    size_t required;
    std::tuple<Members...> members;
};

/// The columns of a record that is stored as an array; none for the others.
template <typename Record>
inline constexpr auto columns = Columns{0};

/// The members of a record that a .zel file leaves out on purpose. Every other member has a key or a column.
template <typename Record>
inline constexpr auto unstored = std::tuple{};

/// Whether a record is stored as an object, or as an array of numbers.
template <typename Record>
concept StoredAsObject = (std::tuple_size_v<decltype(keys<Record>)> > 0);

// Tests `required` and not the number of members, so a table with 0 here would not count as an
// array. A record needs exactly one kind of table: with both, the encoder's overloads are
// ambiguous, and with neither, none fits. A specialization has to come before the first use of the
// record's table, so keep them in this header.
template <typename Record>
concept StoredAsArray = (columns<Record>.required > 0);

/// Calls `visit` with each element of a tuple.
template <typename Tuple, typename Visit>
void forEach(const Tuple& elements, Visit visit) {
    // The fold runs from left to right, which the columns rely on for their places. An empty tuple
    // makes no call.
    std::apply([&](const auto&... element) { (visit(element), ...); }, elements);
}

/// How a gain that is not finite is spelled.
constexpr const char* silenceText = "-inf";

using enum Written;

// clang-format off
template <> inline constexpr auto columns<VolumePoint> = Columns{
    2, &VolumePoint::pos, &VolumePoint::dB, &VolumePoint::shape};
// Both cells are required, so an unmuted point at 48000 is [48000, 0] and not [48000].
template <> inline constexpr auto columns<MutePoint> = Columns{
    2, &MutePoint::pos, &MutePoint::muted};
// A `shape` of 0 is left out: position 100 with pan 0 gives [100, 0], and with shape 2 it gives
// [100, 0, 2].
template <> inline constexpr auto columns<PanPoint> = Columns{
    2, &PanPoint::pos, &PanPoint::pan, &PanPoint::shape};
template <> inline constexpr auto columns<SurroundPoint> = Columns{
    2, &SurroundPoint::pos, &SurroundPoint::value, &SurroundPoint::shape};
// Has no shape column, unlike the lane point below, so its arrays always have two cells.
template <> inline constexpr auto columns<ParameterPoint> = Columns{
    2, &ParameterPoint::pos, &ParameterPoint::raw};
template <> inline constexpr auto columns<ParameterLanePoint> = Columns{
    2, &ParameterLanePoint::pos, &ParameterLanePoint::value, &ParameterLanePoint::shape};
// The value is required, so a controller that falls to 0 at tick 960 is still written as [960, 0].
template <> inline constexpr auto columns<MIDIBreakpoint> = Columns{
    2, &MIDIBreakpoint::tick, &MIDIBreakpoint::value};
// Only the channel can be missing. Start 960, pitch 60, length 480, velocity 100 on channel 0 is
// [960, 60, 480, 100]; on channel 9 it is [960, 60, 480, 100, 9].
template <> inline constexpr auto columns<ZelMIDINote> = Columns{
    4, &ZelMIDINote::startTick, &ZelMIDINote::pitch, &ZelMIDINote::lengthTick, &ZelMIDINote::velocity,
    &ZelMIDINote::channel};

// Both halves of the fraction are always written, so a rate such as 30000/1001 never takes one
// half from a default.
template <> inline constexpr auto keys<ZelFrameRate> = std::tuple{
    key<always>("num", &ZelFrameRate::num),
    key<always>("den", &ZelFrameRate::den),
    key("drop", &ZelFrameRate::drop),
};

template <> inline constexpr auto keys<ZelSubPath> = std::tuple{
    key<always>("name", &ZelSubPath::name),
    key<always>("format", &ZelSubPath::format),
    key<always>("channels", &ZelSubPath::channels),
    key("heightChannels", &ZelSubPath::heightChannels),
    key("isRouted", &ZelSubPath::isRouted),
};

// `subPaths` is compared with its default as a whole, so it is either left out or written with all
// its entries.
template <> inline constexpr auto keys<ZelBus> = std::tuple{
    key<always>("name", &ZelBus::name),
    key<always>("format", &ZelBus::format),
    key("color", &ZelBus::color),
    key("subPaths", &ZelBus::subPaths),
    key("id", &ZelBus::id),
    key("parentBusId", &ZelBus::parentBusId),
    key("channels", &ZelBus::channels),
    key("isPhysicalOutput", &ZelBus::isPhysicalOutput),
    key("isDefaultMonitor", &ZelBus::isDefaultMonitor),
    key("hwPathIndex", &ZelBus::hwPathIndex),
    key("hwBindingName", &ZelBus::hwBindingName),
    key("deviceSlots", &ZelBus::deviceSlots),
};

// Every key is always written, so a member at its default still shows in the file.
template <> inline constexpr auto keys<ZelHardwareBus> = std::tuple{
    key<always>("name", &ZelHardwareBus::name),
    key<always>("format", &ZelHardwareBus::format),
    key<always>("channels", &ZelHardwareBus::channels),
    key<always>("outputName", &ZelHardwareBus::outputName),
};

template <> inline constexpr auto keys<ZelHardwarePath> = std::tuple{
    key<always>("name", &ZelHardwarePath::name),
    key<always>("channels", &ZelHardwarePath::channels),
};

// A send with all but its bus at the defaults shrinks to an object with the one key "bus".
template <> inline constexpr auto keys<ZelSend> = std::tuple{
    key<always>("bus", &ZelSend::bus),
    key("slot", &ZelSend::slot),
    key("preFader", &ZelSend::preFader),
    key("preFX", &ZelSend::preFX),
    key("active", &ZelSend::active),
    key("muted", &ZelSend::muted),
    key("mute", &ZelSend::mute),
    key("volume", &ZelSend::volume),
    key("pan", &ZelSend::pan),
    key("panR", &ZelSend::panR),
    key("surround", &ZelSend::surround),
};

// A lane that is present but empty is not written and so reads back as absent. Nothing may depend
// on that difference once a session has been through a file.
template <> inline constexpr auto keys<ZelInsertParam> = std::tuple{
    key<always>("index", &ZelInsertParam::index),
    key<always>("id", &ZelInsertParam::id),
    key<always>("name", &ZelInsertParam::name),
    key("isContinuous", &ZelInsertParam::isContinuous),
    key("points", &ZelInsertParam::points),
    key<unlessEmpty>("lane", &ZelInsertParam::lane),
};

// Only the slot is certain to be in the file. The `unlessEmpty` keys need an optional whose value
// has `empty()`, so this choice doesn't fit a plain number or flag.
template <> inline constexpr auto keys<ZelInsert> = std::tuple{
    key<always>("slot", &ZelInsert::slot),
    key("name", &ZelInsert::name),
    key("format", &ZelInsert::format),
    key("identifier", &ZelInsert::identifier),
    key("bypassed", &ZelInsert::bypassed),
    key("makerCode", &ZelInsert::makerCode),
    key("productCode", &ZelInsert::productCode),
    key("typeCode", &ZelInsert::typeCode),
    key<unlessEmpty>("state", &ZelInsert::state),
    key("hostLine", &ZelInsert::hostLine),
    key("hostBody", &ZelInsert::hostBody),
    key("hostFXID", &ZelInsert::hostFXID),
    key("presetName", &ZelInsert::presetName),
    key("wet", &ZelInsert::wet),
    key("offline", &ZelInsert::offline),
    key<unlessEmpty>("ptSlotBody", &ZelInsert::ptSlotBody),
    key("params", &ZelInsert::params),
};

template <> inline constexpr auto keys<ZelMIDIController> = std::tuple{
    key<always>("ctrlType", &ZelMIDIController::ctrlType),
    key<always>("ctrlNum", &ZelMIDIController::ctrlNum),
    key("channel", &ZelMIDIController::channel),
    key("breakpoints", &ZelMIDIController::breakpoints),
};

// The name, place and length are written even at their defaults; an empty clip has just these
// three keys.
template <> inline constexpr auto keys<ZelMIDIClip> = std::tuple{
    key<always>("name", &ZelMIDIClip::name),
    key<always>("positionTick", &ZelMIDIClip::positionTick),
    key<always>("lengthTick", &ZelMIDIClip::lengthTick),
    key("muted", &ZelMIDIClip::muted),
    key("notes", &ZelMIDIClip::notes),
    key("controllers", &ZelMIDIClip::controllers),
};

// `clips` is always written, so a playlist without clips shows an empty list and is still told
// apart from one that is missing.
template <> inline constexpr auto keys<ZelMIDIPlaylist> = std::tuple{
    key<always>("name", &ZelMIDIPlaylist::name),
    key<always>("clips", &ZelMIDIPlaylist::clips),
};

// `shape` and `curvature` are both stored because `fadeBend` weighs one against the other;
// dropping either could change the bend of a fade that is read back.
template <> inline constexpr auto keys<ZelFade> = std::tuple{
    key<always>("direction", &ZelFade::direction),
    key<always>("start", &ZelFade::start),
    key<always>("duration", &ZelFade::duration),
    key("sourceIndex", &ZelFade::sourceIndex),
    key("curveSlope", &ZelFade::curveSlope),
    key("shape", &ZelFade::shape),
    key("curvature", &ZelFade::curvature),
    key("region", &ZelFade::region),
};

// The exact length stands beside `length` and doesn't replace it, so a reader that knows only
// `length` still finds one.
template <> inline constexpr auto keys<ZelLoopSection> = std::tuple{
    key<always>("start", &ZelLoopSection::start),
    key<always>("length", &ZelLoopSection::length),
    key("exactLength", &ZelLoopSection::exactLength),
};

// Members from `extras` are written into the clip's own object, so the file doesn't show which
// ones live on the heap, and moving a member there keeps the format. `gainDB` is the one key here
// that accepts a value that is not finite: -6 is written as a number, minus infinity as "-inf",
// and an unset gain gives no key if unset is the default.
template <> inline constexpr auto keys<ZelNestedClip> = std::tuple{
    key<always>("start", &ZelNestedClip::start),
    key<always>("end", &ZelNestedClip::end),
    key("name", &ZelNestedClip::name),
    key("sourceFile", &ZelNestedClip::sourceFile),
    key("sourceIn", &ZelNestedClip::sourceIn),
    key("tickPosition", &ZelNestedClip::extras, &ZelClipExtras::tickPosition),
    key("muted", &ZelNestedClip::muted),
    key("loop", &ZelNestedClip::loop),
    key("loopSection", &ZelNestedClip::extras, &ZelClipExtras::loopSection),
    key("loopPhase", &ZelNestedClip::extras, &ZelClipExtras::loopPhase),
    key("color", &ZelNestedClip::color),
    key("chanTargetLane", &ZelNestedClip::chanTargetLane),
    key("chanSourceStart", &ZelNestedClip::chanSourceStart),
    key("chanSourceCount", &ZelNestedClip::extras, &ZelClipExtras::chanSourceCount),
    key<asGain>("gainDB", &ZelNestedClip::gainDB),
    key("gainBreakpoints", &ZelNestedClip::gainBreakpoints),
    key("fades", &ZelNestedClip::fades),
    key("midiNotes", &ZelNestedClip::extras, &ZelClipExtras::midiNotes),
    key("midiControllers", &ZelNestedClip::extras, &ZelClipExtras::midiControllers),
    key("midiLengthTicks", &ZelNestedClip::extras, &ZelClipExtras::midiLengthTicks),
    key("playlistName", &ZelNestedClip::playlistName),
    key("playRate", &ZelNestedClip::playRate),
    key("preservePitch", &ZelNestedClip::preservePitch),
    key("pitchSemis", &ZelNestedClip::pitchSemis),
    key("clipPan", &ZelNestedClip::clipPan),
    key("takes", &ZelNestedClip::extras, &ZelClipExtras::takes),
    key("takeIndex", &ZelNestedClip::extras, &ZelClipExtras::takeIndex),
};

template <> inline constexpr auto keys<ZelPlaylist> = std::tuple{
    key<always>("name", &ZelPlaylist::name),
    key<always>("clips", &ZelPlaylist::clips),
};

// Start, source offset and duration are each stored in frames and in samples. Nothing here derives
// one from the other, so code that changes one has to see to its partner.
template <> inline constexpr auto keys<ZelVideoClip> = std::tuple{
    key<always>("trackName", &ZelVideoClip::trackName),
    key<always>("sourceFile", &ZelVideoClip::sourceFile),
    key<always>("timelineStartFrames", &ZelVideoClip::timelineStartFrames),
    key<always>("timelineStartSamples", &ZelVideoClip::timelineStartSamples),
    key<always>("sourceInFrames", &ZelVideoClip::sourceInFrames),
    key<always>("sourceInSamples", &ZelVideoClip::sourceInSamples),
    key<always>("durationFrames", &ZelVideoClip::durationFrames),
    key<always>("durationSamples", &ZelVideoClip::durationSamples),
    key("playlistName", &ZelVideoClip::playlistName),
    key("absolutePath", &ZelVideoClip::absolutePath),
};

// Gathers the track's own members and those of two heap groups, `extras` and `commonExtras`, into
// one flat object. Key names therefore have to be unique across all three. Related members can sit
// in different groups, as `pan` and `panStaticL` do, so check the group before adding a key.
template <> inline constexpr auto keys<ZelTrack> = std::tuple{
    key<always>("name", &ZelTrack::name),
    key<always>("kind", &ZelTrack::kind),
    key<always>("format", &ZelTrack::format),
    key("output", &ZelTrack::commonExtras, &ZelTrackCommonExtras::output),
    key("extraOutputs", &ZelTrack::commonExtras, &ZelTrackCommonExtras::extraOutputs),
    key("input", &ZelTrack::commonExtras, &ZelTrackCommonExtras::input),
    key("color", &ZelTrack::extras, &ZelTrackExtras::color),
    key("active", &ZelTrack::active),
    key("hidden", &ZelTrack::hidden),
    key("solo", &ZelTrack::solo),
    key("soloSafe", &ZelTrack::soloSafe),
    key("isTickBased", &ZelTrack::isTickBased),
    key("volume", &ZelTrack::extras, &ZelTrackExtras::volume),
    key("mute", &ZelTrack::extras, &ZelTrackExtras::mute),
    key("pan", &ZelTrack::extras, &ZelTrackExtras::pan),
    key("panR", &ZelTrack::extras, &ZelTrackExtras::panR),
    key("panStaticL", &ZelTrack::commonExtras, &ZelTrackCommonExtras::panStaticL),
    key("panStaticR", &ZelTrack::commonExtras, &ZelTrackCommonExtras::panStaticR),
    key("surroundPan", &ZelTrack::extras, &ZelTrackExtras::surroundPan),
    key("inserts", &ZelTrack::extras, &ZelTrackExtras::inserts),
    key("sends", &ZelTrack::extras, &ZelTrackExtras::sends),
    key("playlists", &ZelTrack::extras, &ZelTrackExtras::playlists),
    key("activePlaylistIndex", &ZelTrack::extras, &ZelTrackExtras::activePlaylistIndex),
    key("notes", &ZelTrack::commonExtras, &ZelTrackCommonExtras::notes),
    key("children", &ZelTrack::commonExtras, &ZelTrackCommonExtras::children),
    key("clips", &ZelTrack::clips),
    key("midiClips", &ZelTrack::commonExtras, &ZelTrackCommonExtras::midiClips),
    key("midiPlaylists", &ZelTrack::commonExtras, &ZelTrackCommonExtras::midiPlaylists),
    key("typeRaw", &ZelTrack::typeRaw),
    key("formatRaw", &ZelTrack::formatRaw),
    key("isTickBasedRaw", &ZelTrack::isTickBasedRaw),
    key("fromOrderedTracks", &ZelTrack::fromOrderedTracks),
    key("isRoutingFolder", &ZelTrack::isRoutingFolder),
    key("playlistOrder", &ZelTrack::extras, &ZelTrackExtras::playlistOrder),
};

// The encoder never looks at these lists, so a member named here is silently absent from the file
// and has its default after reading. The other members of these extras have their keys in the
// table of `ZelTrack`.
template <> inline constexpr auto unstored<ZelTrackExtras> = std::tuple{&ZelTrackExtras::besideTrack};

/// Set only where the channels of a session are folded on the way to a Pro Tools session, and never read from a file.
template <> inline constexpr auto unstored<ZelClipExtras> = std::tuple{&ZelClipExtras::chanSourceOfLane};

// `exactLength` is left out for a pool file, while the member of the same name in `ZelLoopSection`
// does have a key.
template <> inline constexpr auto unstored<ZelPoolFile> = std::tuple{
    &ZelPoolFile::audioInfo, &ZelPoolFile::isStamped, &ZelPoolFile::exactLength};

// A pool file with nothing but a path is written as that one key; the other members then come back
// as defaults.
template <> inline constexpr auto keys<ZelPoolFile> = std::tuple{
    key<always>("path", &ZelPoolFile::path),
    key("name", &ZelPoolFile::name),
    key("durationFrames", &ZelPoolFile::durationFrames),
    key("channelsHint", &ZelPoolFile::channelsHint),
    key("isOurOwnFile", &ZelPoolFile::isOurOwnFile),
    key("isSoundOfVideo", &ZelPoolFile::isSoundOfVideo),
};

// An object and not an array, so a key can be added later without moving the others. A tempo at
// tick 0 that has the default `linear` holds just "tick" and "bpm".
template <> inline constexpr auto keys<ZelTempoPoint> = std::tuple{
    key<always>("tick", &ZelTempoPoint::tick),
    key<always>("bpm", &ZelTempoPoint::bpm),
    key("linear", &ZelTempoPoint::linear),
};

// Only `num` and `denom` reach the file, so the values as read don't survive writing and reading.
template <> inline constexpr auto unstored<ZelMeterPoint> = std::tuple{
    &ZelMeterPoint::numAsRead, &ZelMeterPoint::denomAsRead};

// A meter of 6/8 is stored as num 6 and denom 8, and all four keys are written even where they
// match the defaults.
template <> inline constexpr auto keys<ZelMeterPoint> = std::tuple{
    key<always>("tick", &ZelMeterPoint::tick),
    key<always>("bar", &ZelMeterPoint::bar),
    key<always>("num", &ZelMeterPoint::num),
    key<always>("denom", &ZelMeterPoint::denom),
};

// `position` is always there, while `tickPosition` and `end` are extra and appear only when they
// differ from their defaults.
template <> inline constexpr auto keys<ZelMarker> = std::tuple{
    key<always>("name", &ZelMarker::name),
    key<always>("position", &ZelMarker::position),
    key("color", &ZelMarker::color),
    key("number", &ZelMarker::number),
    key("tickPosition", &ZelMarker::tickPosition),
    key("kind", &ZelMarker::kind),
    key("end", &ZelMarker::end),
};

// A missing "isEditGroup" or "isMixGroup" means the member's default, which is not the same as
// saying false.
template <> inline constexpr auto keys<ZelGroup> = std::tuple{
    key<always>("name", &ZelGroup::name),
    key<always>("tracks", &ZelGroup::tracks),
    key("isEditGroup", &ZelGroup::isEditGroup),
    key("isMixGroup", &ZelGroup::isMixGroup),
};

// No key is `always`, so hints that are all at their defaults encode as an empty object. The
// record still counts as stored as an object, since that depends on the table and not on what gets
// written.
template <> inline constexpr auto keys<ZelPTWriterHints> = std::tuple{
    key("removeCRSubPaths", &ZelPTWriterHints::removeCRSubPaths),
    key("crFormat", &ZelPTWriterHints::crFormat),
    key("crSubPaths", &ZelPTWriterHints::crSubPaths),
    key("emitBusSubPaths", &ZelPTWriterHints::emitBusSubPaths),
    key("removeControlRoom", &ZelPTWriterHints::removeControlRoom),
};

// The root of the file: every other table is reached from here through the members' types. To
// store a new member, add its key here and make sure that its type has an overload in the encoder,
// or a table of its own. A session with all else at the defaults holds only "sampleRate".
template <> inline constexpr auto keys<ZelSession> = std::tuple{
    key<always>("sampleRate", &ZelSession::sampleRate),
    key("bitDepth", &ZelSession::bitDepth),
    key("frameRate", &ZelSession::frameRate),
    key("panDepthDB", &ZelSession::panDepthDB),
    key("interleaved", &ZelSession::interleaved),
    key("lengthSeconds", &ZelSession::lengthSeconds),
    key("mainTimeScale", &ZelSession::mainTimeScale),
    key("showComments", &ZelSession::showComments),
    key("buses", &ZelSession::buses),
    key("masterInserts", &ZelSession::masterInserts),
    key("hardwareBuses", &ZelSession::hardwareBuses),
    key("poolFiles", &ZelSession::poolFiles),
    key("tracks", &ZelSession::tracks),
    key("tempoMap", &ZelSession::tempoMap),
    key("meterMap", &ZelSession::meterMap),
    key("tickOriginSample", &ZelSession::tickOriginSample),
    key("markers", &ZelSession::markers),
    key("groups", &ZelSession::groups),
    key("ptHints", &ZelSession::ptHints),
    key("tempo", &ZelSession::tempo),
    key("startTcSeconds", &ZelSession::startTcSeconds),
    key("ptVersion", &ZelSession::ptVersion),
    key("ptProduct", &ZelSession::ptProduct),
    key("ptPlatform", &ZelSession::ptPlatform),
    key("audioAbsPaths", &ZelSession::audioAbsPaths),
    key("hardwarePaths", &ZelSession::hardwarePaths),
    key("hasRoutingData", &ZelSession::hasRoutingData),
    key("videoClips", &ZelSession::videoClips),
    key("pathOverrides", &ZelSession::pathOverrides),
};
// clang-format on

}  // namespace quorvel::zel
