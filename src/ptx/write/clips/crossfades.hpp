#pragma once

#include "ptx/write/clips/clip_ops.hpp"
#include "timing/tempo.hpp"

namespace quorvel::ptx::write {

/// A fade as a playlist holds it: it covers `length` samples from `position - offset`.
struct PlacedFade {
    const PlannedClip* clip;  ///< The clip that lists it, whose channels it reaches.
    const PTXFadeSpec* fade;
    int64_t position = 0;
    int64_t offset = 0;
};

/// Cuts the clips that a crossfade joins so that they meet at one sample, and places every fade of the playlist.
///
/// A session holds no two clips of a channel that overlap: a crossfade lies across the cut where one clip ends and the
/// next begins, both playing on from their files. Clips that touch keep their cut, and a crossfade that says where it
/// starts keeps that start when the cut lies within it. Clips that overlap are cut in the middle of the overlap, which
/// the crossfade then covers. A crossfade goes between the clip that lists it and the neighbour that it joins: the one
/// whose meeting it covers, else the one that it overlaps by its length, else the next. When two clips that touch both
/// list it, it is written once. A crossfade without a neighbour ends with its clip. Clips without a source are left
/// as they are, and so are their fades.
std::vector<PlacedFade> layOutFades(PlannedPlaylist& playlist, const TempoTimeline& tempo);

}  // namespace quorvel::ptx::write
