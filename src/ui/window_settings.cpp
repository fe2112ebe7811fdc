/*
 * Answers what each setting is worth now and turns the stored switches into the options that a
 * conversion runs with. A read asks the store first, then the table of defaults, then a rule by
 * the key's prefix, so a fresh store still gives a full set of answers. The two builders of
 * TrackDataOptions read their switches through `flag`, and the two lists at the end give the rows,
 * with label, key and help text, that name these same keys. A key is thus spelled in up to three
 * places here, and the spellings must agree: a mistyped "td_" key raises no error but simply reads
 * as on.
 */
#include "ui/window_settings.hpp"

#include <array>
#include <map>
#include <type_traits>

#include "media/folder_names.hpp"

namespace quorvel::ui {
namespace {

// The type held by each value counts as much as the value: `fallback` takes it out with
// std::get<T>, so a key listed here as a bool must be read with `flag`, an int64_t with `integer`
// and a string with `text`. The transparent std::less<> lets a string_view be looked up without
// building a string.
const std::map<std::string, Settings::Value, std::less<>>& defaults() {
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid.
    static const std::map<std::string, Settings::Value, std::less<>> values{
        {"outputMode", int64_t{0}},
        {"linkSaveInSourceFolder", true},
        {"copyVideoStandalone", false},
        {"routingMode", int64_t{0}},
        {"autoCheckUpdates", false},
        {ptAudioFolderSetting.key, std::string(ptAudioFolderSetting.fallback)},
        {ptVideoFolderSetting.key, std::string(ptVideoFolderSetting.fallback)},
        {reaperAudioFolderSetting.key, std::string(reaperAudioFolderSetting.fallback)},
        {reaperVideoFolderSetting.key, std::string(reaperVideoFolderSetting.fallback)},
        {"td_ptx_skipHiddenTracks", false},
        {"td_ptx_skipInactiveTracks", false},
        {"td_rpp_skipHiddenTracks", false},
        {"td_trimOverlappingClips", false},
    };
    return values;
}

/// Every track-data key that is not listed above defaults to on.
bool isTrackDataKey(std::string_view key) { return key.starts_with("td_"); }

// The value for a key that the store does not hold. A listed key wins over the prefix rule:
// "td_trimOverlappingClips" gives false although it starts with "td_", while the unlisted
// "td_clipGain" gives true. Any other unlisted key gives false, 0 or an empty string.
template <typename T>
T fallback(std::string_view key) {
    // Throws std::bad_variant_access when the key is listed with another type than T.
    if (const auto found = defaults().find(key); found != defaults().end()) return std::get<T>(found->second);
    if constexpr (std::is_same_v<T, bool>) return isTrackDataKey(key);
    return T{};
}

}  // namespace

// The argument of value_or is worked out even when the store has a value, so reading a listed key
// as the wrong type throws whether or not it was ever set. The same holds for `integer` and
// `text`.
bool WindowSettings::flag(std::string_view key) const {
    return store_.flag(std::string(key)).value_or(fallback<bool>(key));
}

int64_t WindowSettings::integer(std::string_view key) const {
    return store_.integer(std::string(key)).value_or(fallback<int64_t>(key));
}

std::string WindowSettings::text(std::string_view key) const {
    return store_.text(std::string(key)).value_or(fallback<std::string>(key));
}

// Checks neither the key nor the type against the defaults. What the store throws passes through
// to the caller; WindowModel::setSetting turns an Error into the alert.
void WindowSettings::set(std::string_view key, const Settings::Value& value) { store_.set(std::string(key), value); }

// Gives each direction its own key: the stem "x" becomes "x_rpp" for a REAPER input and "x_ptx"
// otherwise. The stem stays in front, so a test by prefix, like the one in steersTheOutput,
// matches both.
std::string WindowSettings::perDirection(std::string_view stem, bool rppInput) {
    return std::string(stem) + (rppInput ? "_rpp" : "_ptx");
}

// Reads the settings anew at each call, so the result is a snapshot that later changes do not
// reach.
TrackDataOptions WindowSettings::ptToReaperTrackData() const {
    TrackDataOptions options;
    options.clipsAndMedia = flag("td_clipsAndMedia");
    options.clipGain = flag("td_clipGain");
    options.clipMute = flag("td_clipMute");
    options.fadeSettings = flag("td_fadeSettings");
    options.mainVolumeAutomation = flag("td_mainVolumeAutomation");
    options.mainPanAutomation = flag("td_mainPanAutomation");
    options.mainMuteAutomation = flag("td_mainMuteAutomation");
    options.mainRoutingAssignments = flag("td_mainRoutingAssignments");
    options.sendVolumeAutomation = flag("td_sendVolumeAutomation");
    options.sendPanAutomation = flag("td_sendPanAutomation");
    options.sendMuteAutomation = flag("td_sendMuteAutomation");
    options.sendRoutingAssignments = flag("td_sendRoutingAssignments");
    options.clipColors = flag("td_clipColors");
    options.trackColors = flag("td_trackColors");
    options.trackNotes = flag("td_trackNotes");
    options.soloState = flag("td_soloState");
    options.soloSafe = flag("td_soloSafe");
    // The direction is part of this key, so skipping hidden tracks here leaves the choice for
    // REAPER projects, "td_rpp_skipHiddenTracks", as it is.
    options.skipHiddenTracks = flag("td_ptx_skipHiddenTracks");
    options.skipInactiveTracks = flag("td_ptx_skipInactiveTracks");
    // Fixed, as no setting is read for it in either direction.
    options.skipMutedTracks = false;
    options.hardwareOutputBuses = true;
    options.playlists = flag("td_playlists");
    // Lanes and takes are switched only in the other direction's list, so their keys are not read
    // here.
    options.playlistsFromLanes = true;
    options.playlistsFromTakes = true;
    options.trackMarkers = flag("td_trackMarkers");
    options.tempoMapAndTimeSignature = flag("td_tempoMapAndTimeSignature");
    options.routingFolderNesting = flag("td_routingFolderNesting");
    options.trimOverlappingClips = flag("td_trimOverlappingClips");
    return options;
}

// Markers and the tempo map have "td_rpp_" keys of their own, apart from the ones that
// ptToReaperTrackData reads.
TrackDataOptions WindowSettings::reaperToPTTrackData() const {
    TrackDataOptions options;  // Everything this direction has no key for keeps the record's own value.
    options.skipHiddenTracks = flag("td_rpp_skipHiddenTracks");
    options.skipInactiveTracks = false;
    options.skipMutedTracks = false;
    options.hardwareOutputBuses = flag("td_rpp_hardwareOutputBuses");
    options.playlistsFromLanes = flag("td_playlistsFromLanes");
    options.playlistsFromTakes = flag("td_playlistsFromTakes");
    options.trackMarkers = flag("td_rpp_trackMarkers");
    options.tempoMapAndTimeSignature = flag("td_rpp_tempoMap");
    options.routingFolderNesting = true;
    options.trimOverlappingClips = false;
    return options;
}

// Rows in the order given, where one with an empty label and key stands between groups and names
// no setting. The array's size is written out: a row added without raising it does not compile,
// and a size too large leaves blank rows at the end.
std::span<const TrackDataItem> ptToReaperTrackDataList() {
    static constexpr std::array<TrackDataItem, 28> items{{
        {"Clips and Media", "td_clipsAndMedia", ""},
        {"Clip Gain", "td_clipGain", ""},
        {"Clip Mute", "td_clipMute", ""},
        {"Fade Settings", "td_fadeSettings", ""},
        {"", "", ""},
        {"Main Volume Automation", "td_mainVolumeAutomation", ""},
        {"Main Pan Automation (up to 7.1.2)", "td_mainPanAutomation", ""},
        {"Main Mute Automation", "td_mainMuteAutomation", ""},
        {"Main Routing Assignments", "td_mainRoutingAssignments", ""},
        {"", "", ""},
        {"Send Volume Automation", "td_sendVolumeAutomation", ""},
        {"Send Pan Automation", "td_sendPanAutomation", ""},
        {"Send Mute Automation", "td_sendMuteAutomation", ""},
        {"Send Routing Assignments", "td_sendRoutingAssignments", ""},
        {"", "", ""},
        {"Clip Colors", "td_clipColors", ""},
        {"Track Colors", "td_trackColors", ""},
        {"Track Notes", "td_trackNotes", ""},
        {"Solo State", "td_soloState", ""},
        {"Solo Safe", "td_soloSafe", ""},
        {"Playlists", "td_playlists", ""},
        {"Memory Locations (Global Markers)", "td_trackMarkers", ""},
        {"Tempo Map and Time Signature", "td_tempoMapAndTimeSignature", ""},
        {"", "", ""},
        {"Skip Hidden Tracks", "td_ptx_skipHiddenTracks",
         "Drop tracks hidden in Pro Tools from the Reaper output entirely (clips included). Off = convert them hidden "
         "(SHOWINMIX)."},
        {"Skip Inactive Tracks", "td_ptx_skipInactiveTracks",
         "Drop inactive Pro Tools tracks from the Reaper output entirely. Off = convert them muted (Reaper has no "
         "inactive concept)."},
        {"", "", ""},
        {"Trim Overlapping Clips", "td_trimOverlappingClips",
         "Reaper plays all overlapping clips simultaneously; PT plays only the topmost. When enabled, the underlying "
         "clip's tail is trimmed at the next clip's start so Reaper matches PT's audible output. Crossfades are "
         "preserved."},
    }};
    // The array is static, so the span stays valid after the return.
    return items;
}

std::span<const TrackDataItem> reaperToPTTrackDataList() {
    static constexpr std::array<TrackDataItem, 8> items{{
        {"Fixed Item Lanes → Playlists", "td_playlistsFromLanes",
         "Each Reaper fixed item lane becomes a Pro Tools playlist on the same track (active lane = main playlist). "
         "When off, only the active lane converts."},
        {"Takes → Playlists", "td_playlistsFromTakes",
         "Each take of a multi-take item becomes a Pro Tools playlist (active take = main playlist). When off, only "
         "the active take converts."},
        {"", "", ""},
        {"Memory Locations (Global Markers)", "td_rpp_trackMarkers", ""},
        {"Tempo Map and Time Signature", "td_rpp_tempoMap", ""},
        {"", "", ""},
        {"Skip Hidden Tracks", "td_rpp_skipHiddenTracks",
         "Drop Reaper tracks hidden in BOTH the mixer and the track list (Track Manager) from the Pro Tools session "
         "entirely. Off = convert them as hidden PT tracks."},
        {"Hardware Output Buses", "td_rpp_hardwareOutputBuses",
         "On: Reaper hardware outputs become PT buses bound to physical outputs by name (PT warns about unmapped "
         "outputs on other machines). Off: the same buses are created as internal — no binding, no warnings; assign "
         "outputs in I/O Setup."},
    }};
    return items;
}

}  // namespace quorvel::ui
