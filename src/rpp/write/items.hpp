#pragma once

#include "rpp/write/media_links.hpp"

namespace quorvel::rpp::write {

/// The media of a project, once every file has its place.
struct ProjectMedia {
    AudioFiles& audio;
    AudioLinks audioLinks;
    VideoItemsByTrack videoItems;
};

/// The fixed lanes that stand for a track's playlists, if it has several, and then its items of whatever kind.
void writeLanesAndItems(RPPElement track, const TrackEntry& entry, const Conversion& conversion,
                        const ProjectMedia& media);

}  // namespace quorvel::rpp::write
