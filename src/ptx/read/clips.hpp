#pragma once

#include "model/track_builder.hpp"
#include "ptx/read/allowance.hpp"
#include "ptx/read/playlists.hpp"
#include "ptx/read/pool.hpp"
#include "ptx/read/rulers.hpp"

namespace quorvel::ptx::read {

/// What the readers of clips have in common.
struct ClipContext {
    const PTXParser& parser;
    const SessionClock& clock;
    const std::vector<TrackPlaylists>& owners;
    Allowance& allowance;
};

/// The clips that a reader leaves out for the session's damage, named in one line: the first few, and how many more.
class LeftOutClips {
public:
    explicit LeftOutClips(const SessionClock& clock) : clock_(clock) {}

    void add(std::string_view clip, std::string_view track, int64_t start);
    /// Takes in what another found on the tracks after those of this one.
    void add(LeftOutClips&& other);
    /// "The session is damaged: " with the count of the clips and `why`, and the clips named; none where none is.
    std::optional<std::string> line(std::string_view noun, std::string_view why) const;

private:
    static constexpr size_t mostNamed = 5;
    const SessionClock& clock_;
    size_t count_ = 0;
    std::vector<std::string> named_;
};

/// The clips of all audio playlists, one for each channel, with the members of clip groups among them, and their
/// fades. The clips have no fades yet.
struct AudioClips {
    std::vector<PTTrackClips> tracks;      ///< One for each audio track, in session order, with its fades.
    std::vector<std::string> emptyGroups;  ///< A line for each clip group that plays nothing, by track.
    /// What the clips lose of their gain where their regions name entries that the clip gain list does not hold.
    std::optional<std::string> unheldGains;
    /// A line for each fade entry that does not read, which the fades that name it lose, and one for the clips that
    /// play no audio.
    std::vector<std::string> damage;
};
AudioClips readAudioClips(const ClipContext& context, const std::vector<PTXRegion>& regions,
                          const std::vector<PTXPoolFile>& files);

/// The clips of all video playlists, and a line for those that name no file of the session's, which are left out.
struct VideoClips {
    std::vector<ZelVideoClip> clips;
    std::optional<std::string> damage;
};
VideoClips readVideoClips(const ClipContext& context, const std::vector<PTXPoolFile>& files);

}  // namespace quorvel::ptx::read
