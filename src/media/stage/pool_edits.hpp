#pragma once

#include <unordered_map>

#include "model/session_spec.hpp"

namespace quorvel::RPPAudioPipeline {

/// An entry's `name`, else its file name without the extension.
std::string referenceName(const ZelPoolFile& file);

/// Calls `visit` with each track and each of its lists of clips: its own, then those of its playlists.
template <typename Visit>
void forEachClipList(PTXSessionSpec& spec, Visit visit) {
    for (PTXTrackSpec& track : spec.tracks) {
        visit(track, track.clips);
        for (PTXPlaylistSpec& playlist : track.playlists) visit(track, playlist.clips);
    }
}

/// Gathers the pool entries that get new names, and then moves all their clips in one pass.
class ClipRedirections {
public:
    /// The clips of `from` are to play the entry `name`, in which that audio may be only one `channel`.
    void add(const ZelPoolFile& from, const std::string& name, std::optional<int64_t> channel = std::nullopt);

    void applyTo(PTXSessionSpec& spec) const;

private:
    /// Points each side of a split-mono clip, now playing the merged file, at the channel that its own file became.
    void pointSidesAtMerged(PTXClipSpec& clip, std::string_view format, const std::string& reference) const;

    struct Target {
        std::string name;
        std::optional<int64_t> channel;
    };

    std::unordered_map<std::string, Target> targets_;
};

}  // namespace quorvel::RPPAudioPipeline
