#pragma once

#include <optional>
#include <string>

#include "media/folder_names.hpp"
#include "model/track_data_options.hpp"

namespace quorvel::rpp::write {

/// How bus routing is expressed: as folders wherever a bus has one receiver, or always as receives.
enum class RoutingMode { direct = 0, sendReceive = 1 };

/// What steers the conversion of a session into a REAPER project.
struct ConversionOptions {
    /// With a ceiling, all volume envelopes are lowered until the loudest point reaches it; without, they are direct.
    struct VolumeMode {
        std::optional<double> ceilingDB;
    };

    VolumeMode volumeMode;
    bool copyAllAudio = false;  ///< When off, only merged and extracted files go into the audio folder.
    bool copyVideo = false;
    bool keepMutedClips = true;
    RoutingMode routingMode = RoutingMode::direct;
    TrackDataOptions trackData;
    std::string audioFolderName = reaperMediaFolderName;
    std::string videoFolderName = proToolsVideoFolderName;  ///< Apart from the audio, unless the user says otherwise.
};

}  // namespace quorvel::rpp::write
