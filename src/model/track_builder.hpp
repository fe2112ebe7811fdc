#pragma once

#include "model/flat_session.hpp"
#include "model/routing_data.hpp"

namespace quorvel {

/// One list for each track that has one.
template <typename Element>
using ListsByTrack = std::unordered_map<std::string, std::vector<Element>>;

/// The automation of all tracks.
struct PTAutomation {
    ListsByTrack<PTAutomationPoint> volume;
    ListsByTrack<PanPoint> pan;  ///< The only or the left channel.
    ListsByTrack<PanPoint> panR;
    ListsByTrack<MutePoint> mute;
};

/// Clips that a reader has built as a track holds them, with the name of that track.
struct PTTrackClips {
    std::string track;
    std::vector<ZelNestedClip> clips;
    std::vector<PTFade> fades;  ///< What the reader found with them, of any of its clips.
};

/// All that a reader has found out about the tracks of a session.
struct PTTrackRecords {
    std::vector<std::pair<std::string, PTTrackInfo>> tracks;  ///< In session order, each name once.
    std::vector<PTTrackClips> builtClips;                     ///< Each track's go ahead of its `clips`.
    std::vector<PTClip> clips;
    std::vector<PTFade> fades;  ///< Numbered behind those of `builtClips`.
    PTAutomation automation;
    std::unordered_map<std::string, PTXTrackRouting> routing;
    ListsByTrack<std::string> playlistGroups;  ///< The playlists of each track that has several, its own first.
};

/// Fills a clip that its track holds already, as `buildZelTracks` fills it from a record, but for its fades; so that a
/// reader can build a track's clips itself, each where it stays, and hold no record of them.
void fillZelNestedClip(ZelNestedClip& clip, PTClip&& source);

/// The fades of the records in the order of their numbers: those of each list of built clips, then `fades`.
std::vector<const PTFade*> numberedFades(const PTTrackRecords& records);

/// The listed tracks, then those that only a clip names. Each clip gets the fades at its edges.
std::vector<ZelTrack> buildZelTracks(PTTrackRecords records);

/// The kind for one of the `ptTrackType` texts; any other text is carried as it is.
ZelTrackKind trackKind(std::string_view typeText);

}  // namespace quorvel
