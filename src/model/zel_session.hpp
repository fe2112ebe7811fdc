#pragma once

#include <map>

#include "model/audio_file_info.hpp"
#include "model/frame_rate.hpp"
#include "model/sub_paths.hpp"
#include "model/tempo.hpp"
#include "model/zel_track.hpp"

namespace quorvel {

/// An audio or video file that the session uses.
struct ZelPoolFile {
    std::string path;
    std::optional<std::string> name;
    std::optional<int64_t> durationFrames;
    std::optional<int64_t> channelsHint;
    bool isOurOwnFile = false;                  ///< This program wrote the file: a copy, a conversion or a merge.
    std::optional<PTXAudioFileInfo> audioInfo;  ///< Never stored in a .zel file.
    bool isStamped = false;                     ///< It was written with its identity chunks. Never stored either.

    bool isVideo() const;

    /// `name`, else the last component of `path`.
    std::string displayName() const;

    bool operator==(const ZelPoolFile&) const = default;
};

/// An internal bus or an output path.
struct ZelBus {
    std::string name;
    std::string format = "stereo";
    std::optional<RGB> color;
    std::vector<PTXSubPathSpec> subPaths;
    std::optional<int64_t> id;
    std::optional<int64_t> parentBusId;
    int64_t channels = 0;
    bool isPhysicalOutput = false;
    bool isDefaultMonitor = false;
    std::optional<int64_t> hwPathIndex;
    std::optional<std::string> hwBindingName;
    std::vector<int64_t> deviceSlots;
    bool operator==(const ZelBus&) const = default;
};

/// A bus that feeds physical channels.
struct ZelHardwareBus {
    std::string name;
    std::string format = "stereo";
    std::vector<int64_t> channels;
    std::string outputName;
    bool operator==(const ZelHardwareBus&) const = default;
};

/// An output of the audio device that the source session was made on.
struct ZelHardwarePath {
    std::string name;
    std::vector<int64_t> channels;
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
    int64_t position = 0;
    std::optional<RGB> color;
    std::optional<int64_t> number;
    std::optional<int64_t> tickPosition;
    std::string kind = "marker";
    std::optional<int64_t> end;
    bool operator==(const ZelMarker&) const = default;
};

/// What the Pro Tools writer is to do with the control-room path and with the sub-paths of buses.
struct ZelPTWriterHints {
    bool removeCRSubPaths = false;
    std::optional<std::string> crFormat;
    std::vector<PTXSubPathSpec> crSubPaths;
    bool emitBusSubPaths = false;
    bool removeControlRoom = false;
    bool operator==(const ZelPTWriterHints&) const = default;
};

/// The hub of every conversion: each reader makes one and each writer starts from one.
struct ZelSession {
    int64_t sampleRate = 48000;
    std::optional<int64_t> bitDepth;
    std::optional<ZelFrameRate> frameRate;
    std::optional<double> panDepthDB;
    bool interleaved = false;
    std::optional<int64_t> lengthSeconds;
    std::optional<int64_t> mainTimeScale;  ///< The code that Pro Tools stores, 0 to 4.
    bool showComments = true;
    std::vector<ZelBus> buses;
    std::vector<ZelInsert> masterInserts;
    std::vector<ZelHardwareBus> hardwareBuses;
    std::vector<ZelPoolFile> poolFiles;
    std::vector<ZelTrack> tracks;
    std::vector<ZelTempoPoint> tempoMap;
    std::vector<ZelMeterPoint> meterMap;
    std::vector<ZelMarker> markers;
    std::vector<ZelGroup> groups;
    ZelPTWriterHints ptHints;
    std::optional<double> tempo;
    std::optional<double> startTcSeconds;
    std::optional<std::string> ptVersion;
    std::optional<std::string> ptProduct;
    std::optional<std::string> ptPlatform;
    std::map<std::string, std::string> audioAbsPaths;  ///< By file name, the path that the source session recorded.
    std::vector<ZelHardwarePath> hardwarePaths;
    bool hasRoutingData = false;
    std::vector<ZelVideoClip> videoClips;
    std::map<std::string, std::string> pathOverrides;  ///< By the name the session uses, where a file was relinked.

    bool operator==(const ZelSession&) const = default;
};

}  // namespace quorvel
