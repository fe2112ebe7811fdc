#include "media/stage/pool_edits.hpp"

#include "support/collections.hpp"
#include "support/paths.hpp"

namespace quorvel::RPPAudioPipeline {

std::string referenceName(const ZelPoolFile& file) { return file.name ? *file.name : fileStem(file.path); }

void ClipRedirections::add(const ZelPoolFile& from, const std::string& name, std::optional<int64_t> channel) {
    targets_.try_emplace(referenceName(from), Target{name, channel});
    targets_.try_emplace(from.displayName(), Target{name, channel});
}

void ClipRedirections::applyTo(PTXSessionSpec& spec) const {
    if (targets_.empty()) return;
    forEachClipList(spec, [&](const PTXTrackSpec& track, std::vector<PTXClipSpec>& clips) {
        for (PTXClipSpec& clip : clips) {
            const Target* target = findValue(targets_, clip.sourceFile);
            if (!target) continue;
            clip.sourceFile = target->name;
            // A mono file's one channel is the channel of the merged file that it became, on every lane it lies on.
            if (target->channel && !clip.chanSourceOfLane.empty()) {
                for (int64_t& channel : clip.chanSourceOfLane) channel = channel < 0 ? channel : *target->channel;
            } else if (target->channel && (track.format == "mono" || clip.chanSourceCount == 1)) {
                clip.chanSourceStart = *target->channel;
                clip.chanSourceCount = 1;
            }
        }
    });
}

}  // namespace quorvel::RPPAudioPipeline
