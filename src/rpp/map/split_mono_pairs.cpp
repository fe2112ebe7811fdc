/*
 * Finds the two mono files of one stereo recording by name, pan and place, and makes one clip of
 * them. `splitMonoSuffixes(2)` gives the suffixes in the order that everything here counts on: the
 * first goes with pan -1, the second with pan 1. `playsOneSideOfAPair` asks about project items
 * and changes nothing, while `joiningSplitMonoPairs` does the joining on mapped clips. The names
 * are compared as views into the items' and clips' own strings, so those must stay put meanwhile.
 */
#include "rpp/map/split_mono_pairs.hpp"

#include <algorithm>
#include <numeric>

#include "model/channel_format.hpp"
#include "model/media_types.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::map {
namespace {

/// The name of a file without an audio extension.
std::string_view nameOf(std::string_view file) {
    // Such a name is taken whole, with any folder in it. Otherwise "takes/Vox.L.wav" loses its
    // folder, then the three letters of the extension and the dot, and "Vox.L" is left.
    if (!isAudioPath(file)) return file;
    const std::string_view name = lastComponentIn(file);
    return name.substr(0, name.size() - extensionIn(name).size() - 1);
}

/// "Vox" when `file` is the side of "Vox" that has this suffix.
std::optional<std::string_view> recordingOf(std::string_view file, std::string_view suffix) {
    const std::string_view name = nameOf(file);
    // A name that is nothing but the suffix has no recording to share with another side, so it is
    // no side.
    if (!name.ends_with(suffix) || name.size() == suffix.size()) return std::nullopt;
    return name.substr(0, name.size() - suffix.size());
}

std::optional<std::string_view> recordingOf(const ZelNestedClip& clip, std::string_view suffix) {
    return clip.sourceFile ? recordingOf(*clip.sourceFile, suffix) : std::nullopt;
}

/// Orders clips by start, those that start together as they came; a list in order, as most are, stays untouched.
void sortByStart(std::vector<ZelNestedClip>& clips) {
    if (std::ranges::is_sorted(clips, {}, &ZelNestedClip::start)) return;
    // Sorts indices instead of clips, so that each clip is moved just once, into its final place.
    std::vector<size_t> order(clips.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, {}, [&](size_t index) { return clips[index].start; });
    std::vector<ZelNestedClip> sorted;
    sorted.reserve(clips.size());
    for (const size_t index : order) sorted.push_back(std::move(clips[index]));
    clips = std::move(sorted);
}

/// Whether the clip plays its file's first channel, alone or as a file of one channel.
bool playsFirstChannel(const ZelNestedClip& clip) {
    // An absent start counts as channel 0 and an absent count as one channel, so a clip that
    // states neither passes.
    return clip.chanSourceStart.value_or(0) == 0 && clip.extras->chanSourceCount.value_or(1) == 1;
}

/// A clip as it plays, but for the file and the pan.
bool playAlike(const ZelNestedClip& left, const ZelNestedClip& right) {
    // The joined clip keeps only the left one's settings, so whatever differs on the right would
    // be lost. The comparison is exact: a gain that is 0.1 dB off keeps the two apart. So do
    // further takes or MIDI notes on either clip.
    return left.start == right.start && left.end == right.end && left.sourceIn == right.sourceIn &&
           left.muted == right.muted && left.gainDB == right.gainDB && left.gainBreakpoints == right.gainBreakpoints &&
           left.fades == right.fades && left.playRate == right.playRate && left.extras->takes.empty() &&
           right.extras->takes.empty() && playsFirstChannel(left) && playsFirstChannel(right) &&
           !left.extras->midiNotes && !right.extras->midiNotes;
}

}  // namespace

bool namesOneSide(std::string_view file) {
    // Static, so the list is built on the first call and not again for each file.
    static const std::vector<std::string> sides = splitMonoSuffixes(2);
    return std::ranges::any_of(sides, [&](const std::string& suffix) { return recordingOf(file, suffix).has_value(); });
}

bool playsOneSideOfAPair(const read::RPPTrack& track, const read::RPPItem& item) {
    const std::vector<std::string> sides = splitMonoSuffixes(2);
    const auto sideOf = [&](const read::RPPItem& played) -> std::optional<std::pair<std::string_view, size_t>> {
        for (size_t side = 0; side < sides.size(); ++side) {
            const double pan = side == 0 ? -1 : 1;
            const auto recording = recordingOf(played.file, sides[side]);
            // Name and pan must agree: a file with the left suffix that is panned right, or only
            // part of the way left, is no side.
            if (recording && played.pan == pan) return std::pair(*recording, side);
        }
        return std::nullopt;
    };
    const auto side = sideOf(item);
    if (!side) return false;
    return std::ranges::any_of(track.items, [&](const read::RPPItem& other) {
        const auto otherSide = sideOf(other);
        // The item itself is among those searched, but it has its own side and so drops out.
        // Position and length must be exactly equal.
        return otherSide && otherSide->first == side->first && otherSide->second != side->second &&
               other.position == item.position && other.length == item.length;
    });
}

std::vector<ZelNestedClip> joiningSplitMonoPairs(std::vector<ZelNestedClip> clips) {
    const std::vector<std::string> sides = splitMonoSuffixes(2);
    sortByStart(clips);
    std::vector<bool> joined(clips.size());
    size_t first = 0;  // of the clips that start with this one
    for (size_t i = 0; i < clips.size(); ++i) {
        // The right side may come before the left in the list, so the search below starts at the
        // first clip with this start and not after `i`. With starts 0, 5, 5, 5 and `i` at 3,
        // `first` is 1 and clips 1 to 3 are searched.
        if (clips[i].start != clips[first].start) first = i;
        if (joined[i] || clips[i].clipPan != -1) continue;
        const auto recording = recordingOf(clips[i], sides[0]);
        if (!recording) continue;
        for (size_t j = first; j < clips.size() && clips[j].start == clips[i].start; ++j) {
            // `recording` holds a value here, so a clip that is no right side, whose result is
            // empty, cannot equal it.
            const bool isOtherSide =
                !joined[j] && j != i && clips[j].clipPan == 1 && recordingOf(clips[j], sides[1]) == recording;
            if (!isOtherSide || !playAlike(clips[i], clips[j])) continue;
            // Keeps a right side from serving twice: of two equal left clips with one right
            // between them, only the first is joined.
            joined[j] = true;
            // The two channels now carry the sides, so the hard pan and the choice of a single
            // channel have to go.
            clips[i].clipPan = 0;
            clips[i].chanSourceStart.reset();
            clips[i].extras.edit().chanSourceCount.reset();
            clips[i].setSourceCount(2);
            break;
        }
    }
    // What is left closes up in place.
    size_t kept = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (joined[i]) continue;
        // Skips moving a clip onto itself, which could leave it empty.
        if (kept != i) clips[kept] = std::move(clips[i]);
        ++kept;
    }
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(kept), clips.end());
    return clips;
}

}  // namespace quorvel::rpp::map
