#pragma once

#include "model/track_kind.hpp"
#include "model/zel_clip.hpp"
#include "model/zel_mix.hpp"
#include "support/heap_list.hpp"
#include "support/heap_optional.hpp"
#include "support/heap_record.hpp"
#include "support/interned_text.hpp"
#include "support/shared_text.hpp"

namespace quorvel {

/// What few tracks of the hub and of the Pro Tools writer's spec set, of what they hold alike.
struct ZelTrackCommonExtras {
    HeapOptional<std::string> output;    ///< The bus, sub-path or output that it plays into.
    HeapList<std::string> extraOutputs;  ///< Further outputs that it plays into as well.
    HeapOptional<std::string> input;     ///< The bus that feeds it.
    HeapOptional<int64_t> panStaticL;    ///< A pan that does not move, from -100 to 100.
    HeapOptional<int64_t> panStaticR;    ///< The same for the right channel of a stereo track.
    SharedText notes;                    ///< The comments of the track.
    HeapList<SharedText> children;       ///< The tracks inside a folder, in order.
    HeapList<ZelMIDIClip> midiClips;
    HeapList<ZelMIDIPlaylist> midiPlaylists;

    bool operator==(const ZelTrackCommonExtras&) const = default;
};

/// What a track of the hub and a track of the Pro Tools writer's spec hold alike, and the bridge copies as it is. It
/// refers to buses and to other tracks by name. A session can hold millions, so what few tracks set is held on the
/// heap.
struct ZelTrackCommon {
    SharedText name;
    InternedText format = "mono";  ///< A channel-format name.
    bool active = true;
    bool hidden = false;
    bool solo = false;
    bool soloSafe = false;
    bool isTickBased = false;  ///< Its clips and automation are placed in musical time.
    HeapRecord<ZelTrackCommonExtras> commonExtras;

    bool operator==(const ZelTrackCommon&) const = default;
};

/// What few tracks of the hub set, beside what they share with the spec's tracks.
struct ZelTrackExtras {
    std::optional<RGB> color;
    Lane<VolumePoint> volume;
    Lane<MutePoint> mute;
    Lane<PanPoint> pan;   ///< The only or the left channel.
    Lane<PanPoint> panR;  ///< The right channel of a stereo track.
    HeapList<ZelSurroundPan> surroundPan;
    HeapList<ZelInsert> inserts;
    HeapList<ZelSend> sends;
    HeapList<ZelPlaylist> playlists;
    HeapOptional<int64_t> activePlaylistIndex;             ///< The place in `playlists` of the one that plays.
    HeapOptional<std::vector<std::string>> playlistOrder;  ///< As the Pro Tools and Resolve readers found it.

    /// The track that this one was made beside, to hold the audio that a track playing MIDI cannot; not stored.
    HeapOptional<std::string> besideTrack;

    bool operator==(const ZelTrackExtras&) const = default;
};

/// One track of the hub session. A session can hold millions, so what few tracks have is held on the heap.
struct ZelTrack : ZelTrackCommon {
    // As the Pro Tools and Resolve readers found them, and as the flat form sets them for every track: only the REAPER
    // writer reads these. The small ones come first, where they fill what the common part leaves over.
    bool fromOrderedTracks = false;
    bool isRoutingFolder = false;
    std::optional<bool> isTickBasedRaw;
    ZelTrackKind kind;
    std::vector<ZelNestedClip> clips;
    OptionalInternedText typeRaw;
    OptionalInternedText formatRaw;
    HeapRecord<ZelTrackExtras> extras;

    std::string_view kindText() const { return kind.rawText(); }

    bool operator==(const ZelTrack&) const = default;
};

}  // namespace quorvel
