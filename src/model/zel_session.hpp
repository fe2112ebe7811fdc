#pragma once

#include <map>

#include "model/audio_file_info.hpp"
#include "model/sub_paths.hpp"
#include "model/zel_track.hpp"
#include "support/heap_optional.hpp"
#include "timing/frame_rate.hpp"
#include "timing/samples.hpp"
#include "timing/tempo.hpp"

namespace quorvel {

/// An audio or video file that the session uses.
struct ZelPoolFile {
    std::string path;
    std::optional<std::string> name;        ///< The name that the session gives it, where that is not its file's.
    std::optional<int64_t> durationFrames;  ///< Its length in frames, where the source recorded it.
    std::optional<int64_t> channelsHint;    ///< Its channel count, where the source recorded it.
    bool isOurOwnFile = false;              ///< This program wrote the file: a copy, a conversion or a merge.
    bool isSoundOfVideo = false;            ///< It is the sound of the video at `path`, which a conversion takes out.
    /// Never stored in a .zel file. On the heap, as only the road to Pro Tools reads the header of every file.
    HeapOptional<PTXAudioFileInfo> audioInfo;
    bool isStamped = false;  ///< It was written with its identity chunks. Never stored either.
    /// Resampled, its source's length at the session's rate, with the fraction of a sample that the copy rounds. Never
    /// stored either.
    std::optional<double> exactLength;

    bool isVideo() const;

    /// `name`, else the last component of `path`.
    std::string displayName() const;

    bool operator==(const ZelPoolFile&) const = default;
};

/// An internal bus or an output path.
struct ZelBus {
    std::string name;
    std::string format = "stereo";  ///< A channel-format name.
    std::optional<RGB> color;
    std::vector<ZelSubPath> subPaths;
    std::optional<int64_t> id;           ///< The source's number for it, where it numbers buses.
    std::optional<int64_t> parentBusId;  ///< The bus of which it is a sub-path.
    int64_t channels = 0;
    bool isPhysicalOutput = false;             ///< It feeds channels of the audio device.
    bool isDefaultMonitor = false;             ///< The source listens through it.
    std::optional<int64_t> hwPathIndex;        ///< Its place in `ZelSession::hardwarePaths`.
    std::optional<std::string> hwBindingName;  ///< The name of the device output that it is bound to.
    std::vector<int64_t> deviceSlots;          ///< The device channels that it feeds, from 1.
    bool operator==(const ZelBus&) const = default;
};

/// A bus that feeds physical channels.
struct ZelHardwareBus {
    std::string name;
    std::string format = "stereo";
    std::vector<int64_t> channels;  ///< The device channels, from 1.
    std::string outputName;         ///< The device output that it is written as.
    bool operator==(const ZelHardwareBus&) const = default;
};

/// An output of the audio device that the source session was made on.
struct ZelHardwarePath {
    std::string name;
    std::vector<int64_t> channels;  ///< The device channels, from 1.
    bool operator==(const ZelHardwarePath&) const = default;
};

/// An edit or mix group of tracks.
struct ZelGroup {
    std::string name;
    std::vector<std::string> tracks;
    bool isEditGroup = true;
    bool isMixGroup = false;
    bool operator==(const ZelGroup&) const = default;
};

/// A marker on the timeline, or with `end` a range.
struct ZelMarker {
    std::string name;
    int64_t position = 0;  ///< In samples.
    std::optional<RGB> color;
    std::optional<int64_t> number;        ///< The number that the source showed with it.
    std::optional<int64_t> tickPosition;  ///< `position` in ticks, where the source placed it in musical time.
    std::string kind = "marker";
    std::optional<int64_t> end;  ///< In samples.
    bool operator==(const ZelMarker&) const = default;
};

/// What the Pro Tools writer is to do with the control-room path and with the sub-paths of buses.
struct ZelPTWriterHints {
    bool removeCRSubPaths = false;        ///< Write the control-room path without its sub-paths.
    std::optional<std::string> crFormat;  ///< The channel format of the control-room path.
    std::vector<ZelSubPath> crSubPaths;   ///< The sub-paths of the control-room path.
    bool emitBusSubPaths = false;         ///< Give a bus without sub-paths those that its format usually has.
    bool removeControlRoom = false;       ///< Write no control-room path.
    bool operator==(const ZelPTWriterHints&) const = default;
};

/// The hub of every conversion: each reader makes one and each writer starts from one, in one of two forms that the
/// types below name. A .zel file may hold either; `isInFlatForm` tells which.
struct ZelSession {
    int64_t sampleRate = defaultSampleRate;
    std::optional<int64_t> bitDepth;
    std::optional<ZelFrameRate> frameRate;
    std::optional<double> panDepthDB;      ///< The pan law.
    bool interleaved = false;              ///< Its audio files hold all of a track's channels, rather than one each.
    std::optional<int64_t> lengthSeconds;  ///< The length of the session; a day where it is not given.
    std::optional<int64_t> mainTimeScale;  ///< The code that Pro Tools stores for the main counter, 0 to 4.
    bool showComments = true;              ///< The edit window shows the comments of the tracks.
    std::vector<ZelBus> buses;
    std::vector<ZelInsert> masterInserts;  ///< The plug-ins on the main output.
    std::vector<ZelHardwareBus> hardwareBuses;
    std::vector<ZelPoolFile> poolFiles;
    std::vector<ZelTrack> tracks;  ///< In the order of the session.
    std::vector<ZelTempoPoint> tempoMap;
    std::vector<ZelMeterPoint> meterMap;
    int64_t tickOriginSample = 0;  ///< Where tick 0, the start of bar 1, lies; it need not be the session's start.
    std::vector<ZelMarker> markers;
    std::vector<ZelGroup> groups;
    ZelPTWriterHints ptHints;
    std::optional<double> tempo;           ///< The tempo that the source states for the whole session.
    std::optional<double> startTcSeconds;  ///< Where the timeline starts, as timecode in seconds.
    std::optional<std::string> ptVersion;  ///< The version of Pro Tools that saved the source.
    std::optional<std::string> ptProduct;
    std::optional<std::string> ptPlatform;
    std::map<std::string, std::string> audioAbsPaths;  ///< By file name, the path that the source session recorded.
    std::vector<ZelHardwarePath> hardwarePaths;        ///< The outputs of the device that the source was made on.
    bool hasRoutingData = false;                       ///< The source carries bus routing.
    std::vector<ZelVideoClip> videoClips;
    std::map<std::string, std::string> pathOverrides;  ///< By the name the session uses, where a file was relinked.

    bool operator==(const ZelSession&) const = default;
};

/// The form that the Pro Tools and Resolve readers give and the REAPER writer takes. Its tracks carry the kind texts
/// that the readers found (`typeRaw`, `formatRaw`), one clip for each channel, their other playlists and MIDI clips
/// among their clips, and its video clips lie in `videoClips`.
struct ZelFlatSession : ZelSession {};

/// The form that the REAPER mapping gives and the bridge to the Pro Tools writer takes. Its tracks carry their
/// `kind`, one clip for all their channels, their other playlists in `playlists` and MIDI in `midiClips`, and every
/// file that a clip plays is in `poolFiles`.
struct ZelPooledSession : ZelSession {};

}  // namespace quorvel
