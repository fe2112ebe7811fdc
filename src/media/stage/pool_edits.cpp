#include "media/stage/pool_edits.hpp"

#include <utility>

#include "model/channel_format.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel::RPPAudioPipeline {

std::string referenceName(const ZelPoolFile& file) { return file.name ? *file.name : fileStem(file.path); }

void ClipRedirections::add(const ZelPoolFile& from, const std::string& name, std::optional<int64_t> channel) {
    targets_.try_emplace(referenceName(from), Target{name, channel});
    targets_.try_emplace(from.displayName(), Target{name, channel});
}

void ClipRedirections::pointSidesAtMerged(PTXClipSpec& clip, std::string_view format,
                                          const std::string& reference) const {
    // The sides of a split-mono clip are the files of its recording named after the track's channels, which a merge
    // of more files than the clip plays may put on other channels of the merged file than the clip's own.
    const std::vector<std::string> suffixes = splitMonoSuffixes(channelCount(format));
    if (suffixes.empty()) return;
    // A clip names its file by its pool entry's name, or by the file's name.
    const std::string name = reference.ends_with(suffixes.front()) ? reference : fileStem(reference);
    const std::string extension = reference.substr(name.size());
    if (!name.ends_with(suffixes.front())) return;
    const std::string recording = name.substr(0, name.size() - suffixes.front().size());
    std::vector<int64_t> channels;
    std::string sideName;
    for (size_t lane = 0; std::cmp_less(lane, clip.chanSourceCount) && lane < suffixes.size(); ++lane) {
        sideName.assign(recording).append(suffixes[lane]).append(extension);
        const Target* side = findValue(targets_, sideName);
        if (!side || !side->channel || side->name != clip.sourceFile) return;
        channels.push_back(*side->channel);
    }
    const auto isInPlace = [&] {
        for (size_t lane = 0; lane < channels.size(); ++lane) {
            if (std::cmp_not_equal(channels[lane], lane)) return false;
        }
        return true;
    };
    if (!isInPlace()) clip.chanSourceOfLane = std::move(channels);
}

void ClipRedirections::applyTo(PTXSessionSpec& spec) const {
    if (targets_.empty()) return;
    forEachClipList(spec, [&](const PTXTrackSpec& track, std::vector<PTXClipSpec>& clips) {
        for (PTXClipSpec& clip : clips) {
            const Target* target = findValue(targets_, clip.sourceFile);
            if (!target) continue;
            const std::string reference = std::exchange(clip.sourceFile, target->name);
            // A mono file's one channel is the channel of the merged file that it became, on every lane it lies on.
            if (target->channel && !clip.chanSourceOfLane.empty()) {
                for (int64_t& channel : clip.chanSourceOfLane) channel = channel < 0 ? channel : *target->channel;
            } else if (target->channel && (track.format == "mono" || clip.chanSourceCount <= 1)) {
                clip.chanSourceStart = *target->channel;
                clip.chanSourceCount = 1;
            } else if (target->channel && clip.chanSourceStart == 0 && clip.chanSourceCount > 1) {
                pointSidesAtMerged(clip, track.format, reference);
            }
        }
    });
}

}  // namespace quorvel::RPPAudioPipeline
