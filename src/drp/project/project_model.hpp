#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/color.hpp"
#include "support/bytes.hpp"
#include "support/heap_optional.hpp"
#include "timing/samples.hpp"

// A Resolve project as its archive describes it. Positions and lengths are frames unless they say otherwise.

namespace quorvel::drp {

/// Resolve's clip and track colours, in the order of their codes.
enum class DrpColor {
    green,
    teal,
    blue,
    purple,
    pink,
    tan,
    brown,
    apricot,
    beige,
    chocolate,
    lime,
    navy,
    olive,
    orange,
    violet,
    yellow
};

/// The colour with this code in a blob: the even numbers from 2 to 32.
std::optional<DrpColor> colorFromCode(uint8_t code);

/// How Resolve shows the colour.
RGB displayColor(DrpColor color);

/// The settings of the main timeline, and what saved the project.
struct DrpSession {
    int64_t sampleRate = defaultSampleRate;
    double frameRate = 24;
    double frameRateSecondary = 0;
    double timelineStartSeconds = 3600;
    double timelineEndSeconds = 0;  ///< In real projects, the timeline's length.
    int64_t width = 1920;
    int64_t height = 1080;
    int64_t outputAudioChannels = 2;
    std::optional<std::string> appVersion;
    std::optional<int64_t> projectVersion;
};

/// What the video and the audio items of the media pool share.
struct DrpMpMediaItem {
    std::string dbId;
    std::string name;
    std::string mediaFilePath;
    std::optional<int64_t> sampleRate;
    std::optional<int64_t> channelCount;
    std::optional<int64_t> bitDepth;
};

/// Where a video's sound comes from: the file itself, or an audio file that the user linked to it.
enum class DrpAudioSource { embedded, custom, none };

struct DrpMpVideoItem : DrpMpMediaItem {
    DrpAudioSource audioSource = DrpAudioSource::embedded;
    std::vector<std::string> embeddedAudioIds;
    std::optional<std::string> customAudioRef;  ///< The `audioInfoId` of the linked item.
    std::optional<int64_t> sampleOffset;
};

struct DrpMpAudioItem : DrpMpMediaItem {
    std::string audioInfoId;  ///< Its first audio stream.
};

/// An item that stands for a sequence: a compound clip, a multicam clip or a timeline.
struct DrpMpCompoundItem {
    std::string dbId;
    std::string name;
    std::string sequenceId;
};

struct DrpMediaPool {
    std::vector<DrpMpVideoItem> videoItems;
    std::vector<DrpMpAudioItem> audioItems;
    std::vector<DrpMpCompoundItem> compoundItems;
    std::vector<DrpMpCompoundItem> timelineItems;
    std::vector<DrpMpCompoundItem> multicamItems;
};

/// Where one channel of a clip comes from.
struct DrpClipChannelSource {
    enum class Kind { customAudioChannel, videoChannel, audioItemChannel, unresolvedChannel };

    Kind kind = Kind::unresolvedChannel;
    std::string videoMpDbId;    ///< Empty unless the channel belongs to a video item or to the audio linked to one.
    int64_t srcChannelIdx = 0;  ///< From 0.
};

/// Whether all channels come from the same file.
bool hasUniformChannelSources(const std::vector<DrpClipChannelSource>& sources);

struct DrpCurvePoint {
    double x = 0;
    double y = 0;
};

struct DrpFade {
    double length = 0;
    std::optional<DrpCurvePoint> curvePoint;
    int64_t shape = 0;  ///< From -2 to 2.
};

/// A point of a clip's gain envelope. Its position counts as `DrpClip::sourceIn` does.
struct DrpGainKeyframe {
    double position = 0;
    double gainDb = 0;
};

enum class DrpTag { none, tag225, tag64 };

/// Texts that Resolve keeps with an audio file, named for their keys.
struct DrpClipMetadata {
    std::optional<std::string> value65, value66, value67, value68, value77, value79, value80;
    DrpTag tag = DrpTag::none;
    bool operator==(const DrpClipMetadata&) const = default;
};

struct DrpClip {
    std::string dbId;
    std::string name;
    std::string mediaFilePath;
    std::string mediaRef;  ///< The `dbId` of its item in the media pool.
    double start = 0;
    double duration = 0;
    double sourceIn = 0;  ///< In frames of the retimed source.
    double speed = 1;     ///< Frames of the source to one frame of the timeline.
    /// How its time map plays the source other than forwards at one speed ("plays backwards"), which is not carried;
    /// empty where it does not.
    std::string unsteadyPlay;
    bool flagBit1 = false;  ///< The clip is disabled.
    std::optional<DrpColor> color;
    std::optional<int64_t> sampleRate;
    std::optional<int64_t> channelCount;
    std::optional<double> gainDb;
    std::vector<DrpGainKeyframe> gainKeyframes;  ///< In order; where there are any, they replace `gainDb`.
    HeapOptional<DrpFade> fadeIn;  ///< Held on the heap, as few clips have fades and a timeline can have many clips.
    HeapOptional<DrpFade> fadeOut;
    std::shared_ptr<const DrpClipMetadata> metadata;  ///< Its audio item's, shared by every clip of that item; or none.
    std::vector<DrpClipChannelSource> channelSources;
    std::optional<int64_t> mediaTrackIndex;  ///< The live angle of a multicam cut.

    double end() const { return start + duration; }

    /// The clip shows an item of the media pool that is no file.
    bool isPoolReference() const { return mediaFilePath.empty() && !mediaRef.empty(); }
};

struct DrpCrossfade {
    double start = 0;
    double duration = 0;
};

struct DrpTrack {
    enum class TrackType { audio, video };

    std::string dbId;
    std::string name;   ///< Unique in the project. A video track the user did not name is called "V" and its index.
    int64_t index = 0;  ///< Its number among the tracks of its type, from 1.
    TrackType trackType = TrackType::audio;
    int64_t subType = 0;  ///< The code of its channel layout.
    int64_t channelCount = 2;
    bool flagBit1 = false;
    bool flagBit5 = false;
    std::optional<DrpColor> color;
    std::string userDefinedName;
    std::optional<std::string> containerName;  ///< The compound, multicam or timeline item it was expanded from.
    std::vector<DrpClip> clips;
    std::vector<DrpCrossfade> crossfades;
    size_t videoClipCount = 0;  ///< Its video clips, which are not read.
    bool clipsEndOpen = false;  ///< An element of a clip opens that does not close: it and the clips after it are lost.
};

/// "A3 Dialog", behind the prefix if there is one.
std::string audioTrackName(const std::optional<std::string>& prefix, int64_t index, std::string_view name);

struct DrpMarker {
    int64_t frame = 0;
    std::string name;
};

/// A video whose own sound the timeline plays, so that it must be extracted.
struct DrpCameraExtraction {
    std::string videoMpDbId;
    std::string videoFilePath;
    std::string videoName;
    int64_t channelCount = 0;                ///< 0 when the pool does not say; nothing is extracted then.
    std::vector<std::string> clipFilePaths;  ///< Other paths by which clips name the video, for when it has moved.
};

/// Two points at one position make a step.
enum class DrpStepRole { none, stepStart, stepEnd };

/// A point of a track's automation.
template <typename Value>
struct DrpAutomationPoint {
    int64_t position = 0;  ///< In samples from timecode zero.
    Value value{};
    DrpStepRole stepRole = DrpStepRole::none;
};

/// The points of each automated track, by its name.
template <typename Value>
using DrpAutomation = std::map<std::string, std::vector<DrpAutomationPoint<Value>>>;

struct DrpProject {
    DrpSession session;
    DrpMediaPool mediaPool;
    std::optional<std::string> timelineName;
    std::vector<DrpTrack> tracks;  ///< Those of the main timeline, then those expanded from its nested clips.
    std::vector<DrpMarker> markers;
    std::vector<DrpCameraExtraction> cameraExtractions;  ///< One for each video.
    DrpAutomation<double> volumeAutomation;              ///< In dB.
    DrpAutomation<double> panAutomation;                 ///< From -100 to 100.
    DrpAutomation<bool> muteAutomation;
    int64_t customAudioRelinkCount = 0;
    int64_t mixedSourceClipCount = 0;
    int64_t compoundExpansionCount = 0;
    int64_t multicamExpansionCount = 0;
    std::vector<std::string> warnings;  ///< Of what is damaged or lost, for the report of the road that reads it.

    void warn(std::string message);
};

}  // namespace quorvel::drp
