#pragma once

#include <unordered_map>

#include "drp/project/project_model.hpp"

namespace quorvel::drp {

/// Adds the items of one document of the media pool to the project.
void parseMediaPoolItems(std::string_view document, DrpProject& project);

/// Which of the settings that place a sequence's clips in time were read; the others keep what they were.
struct SequenceSettingsRead {
    bool frameRate = false;
    bool start = false;
};

/// Takes frame rate, extents, resolution and audio settings from the body of a sequence's element, where it has them.
SequenceSettingsRead readSequenceSettings(std::string_view sequence, DrpSession& session);

/// The `DbId` of each audio stream in the body of an item.
std::vector<std::string> audioInfoIds(std::string_view item);

/// Finds the media items of a pool, which must outlive it, by their identifiers.
class MediaPoolIndex {
public:
    explicit MediaPoolIndex(const DrpMediaPool& pool);

    const DrpMpVideoItem* videoItem(const std::string& dbId) const;
    const DrpMpAudioItem* audioItem(const std::string& dbId) const;

    /// The audio file that the user linked to a video item.
    const DrpMpAudioItem* linkedAudio(const std::string& videoId) const;

    /// The channels of an audio item, else of a video item.
    std::optional<int64_t> channelCount(const std::string& dbId) const;

    /// The channels of the file that a channel of a clip with this `mediaRef` comes from.
    std::optional<int64_t> sourceChannelCount(const DrpClipChannelSource& source, const std::string& mediaRef) const;

private:
    std::unordered_map<std::string, const DrpMpVideoItem*> videoItems_;
    std::unordered_map<std::string, const DrpMpAudioItem*> audioItems_;
    std::unordered_map<std::string, const DrpMpAudioItem*> audioItemByInfoId_;
};

}  // namespace quorvel::drp
