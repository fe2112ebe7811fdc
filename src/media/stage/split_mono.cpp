/*
 * Finds pool files whose names differ only in a channel suffix, merges each such set into one
 * interleaved WAV and moves its clips over to it. Names pick the candidate sets; the format and
 * length of the files then decide whether a set can merge. Sets hold pointers into
 * `spec.poolFiles`, so that vector must keep its elements in place until the last merge is done.
 * Only then are clips redirected and absorbed entries dropped.
 */
#include <fmt/core.h>

#include <algorithm>

#include "media/stage/media_jobs.hpp"
#include "media/stage/pool_edits.hpp"
#include "media/wav_merger.hpp"
#include "platform/atomic_file.hpp"
#include "support/collections.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"

namespace quorvel::RPPAudioPipeline {
namespace {

constexpr const char* category = "Audio merge";
constexpr auto errorSeverity = RPPPreflightReport::Entry::Severity::error;
constexpr std::array<std::string_view, 6> splitMonoChannelOrder{"L", "C", "R", "Ls", "Rs", "LFE"};
constexpr size_t mergeableGroupSizes[] = {2, 5, 6};

struct Member {
    ZelPoolFile* file;
    // An index into `splitMonoChannelOrder`, used for sorting and not as the channel number: in a
    // stereo set R has 2 here, but becomes channel 1 of the merged file.
    size_t channelOrder;

    std::string_view suffix() const { return splitMonoChannelOrder[channelOrder]; }
};

/// The files that share a stem, in channel order.
struct Group {
    std::string stem;
    std::vector<Member> members;
};

std::vector<Group> findGroups(std::vector<ZelPoolFile>& pool) {
    std::vector<Group> groups;
    std::unordered_map<std::string, size_t> indexOfStem;
    for (ZelPoolFile& file : pool) {
        const std::string base = fileStem(file.path);
        const size_t dot = base.rfind('.');
        if (file.isVideo() || dot == std::string::npos) continue;
        // "Foo.L.wav" has the base "Foo.L", hence the stem "Foo" and the suffix "L". The match is
        // exact, so "Foo.l.wav" is left alone.
        const size_t order =
            std::ranges::find(splitMonoChannelOrder, base.substr(dot + 1)) - splitMonoChannelOrder.begin();
        if (order == splitMonoChannelOrder.size()) continue;

        // The size is taken before the push, so a new stem maps to the index that its group is
        // about to get.
        const auto [entry, isNew] = indexOfStem.try_emplace(base.substr(0, dot), groups.size());
        if (isNew) groups.push_back({entry->first, {}});
        groups[entry->second].members.push_back({&file, order});
    }
    std::erase_if(groups, [](const Group& group) { return !isOneOf(group.members.size(), mergeableGroupSizes); });
    for (Group& group : groups) std::ranges::stable_sort(group.members, {}, &Member::channelOrder);
    return groups;
}

bool isMergeable(const Group& group, RPPPreflightReport& report) {
    std::vector<WAVMerger::WAVInfo> infos;
    try {
        infos = mapped(group.members, [](const Member& member) { return WAVMerger::readInfo(member.file->path); });
    } catch (const WAVMerger::MergeError&) {
        // A file that cannot be read just leaves its set unmerged, with nothing reported here.
        return false;
    }
    bool lengthsDiffer = false;
    // The loop looks at every file before the warning on lengths, so a set that fails on channels
    // or rate returns without it.
    for (const WAVMerger::WAVInfo& info : infos) {
        if (info.channels != 1 || info.sampleRate != infos.front().sampleRate) return false;
        lengthsDiffer |= info.frameCount != infos.front().frameCount;
    }
    if (lengthsDiffer) {
        report.addWarning(category, {},
                          fmt::format("Split-mono files '{}' differ in length — kept as mono files, since merging "
                                      "would cut the longer ones.",
                                      group.stem));
    }
    return !lengthsDiffer;
}

bool merge(const Group& group, const std::string& output, RPPPreflightReport& report) {
    const auto fail = [&](const Error& error) {
        report.addEntry(errorSeverity, category, {},
                        fmt::format("Failed to merge split-mono group '{}' — {}.", group.stem, error.what()));
        return false;
    };
    try {
        const auto paths = mapped(group.members, [](const Member& member) { return member.file->path; });
        // A false result is still a success; it only leaves the count of converted files as it
        // was.
        if (WAVMerger::mergeStamped(paths, output)) ++report.mediaFiles.converted;
    } catch (const WAVMerger::MergeError& error) {
        return fail(error);
    } catch (const WriteError& error) {
        report.unwrittenMedia.push_back(error.what());
        return fail(error);
    }
    const std::string suffixes = joined(mapped(group.members, std::mem_fn(&Member::suffix)), ",");
    report.addInfo(category, {},
                   fmt::format("Merged {} split-mono files '{}.{{{}}}' → 'Audio Files/{}'", group.members.size(),
                               group.stem, suffixes, lastPathComponent(output)));
    return true;
}

/// The first member's entry becomes that of the merged file.
void pointAtMerged(const Group& group, const std::string& output, ClipRedirections& redirections) {
    const std::string name = fileStem(output);
    int64_t channel = 0;
    // Must run before the first entry is changed below, because `add` reads each member's old name
    // and path. Channels follow the sorted position: Foo.L gets 0 and Foo.R gets 1.
    for (const Member& member : group.members) redirections.add(*member.file, name, channel++);
    ZelPoolFile& kept = *group.members.front().file;
    kept.path = output;
    kept.name = name;
    kept.channelsHint = std::ssize(group.members);
    kept.isOurOwnFile = true;
    kept.isStamped = true;
}

}  // namespace

ForeseenMerges foreseeMerges(PTXSessionSpec& spec) {
    ForeseenMerges foreseen;
    for (const Group& group : findGroups(spec.poolFiles)) {
        foreseen.firsts.push_back(group.members.front().file);
        for (const Member& member : group.members) foreseen.members.insert(member.file);
    }
    return foreseen;
}

void mergeSplitMonoGroups(PTXSessionSpec& spec, MediaFolder& audioFolder, RPPPreflightReport& report,
                          const FileTally& tally, UnwrittenFiles& unwritten) {
    ClipRedirections redirections;
    std::unordered_set<const ZelPoolFile*> absorbed;
    std::optional<std::string> failure;
    size_t unmerged = 0;
    for (const Group& group : findGroups(spec.poolFiles)) {
        // Checked before the folder is made, so a session with nothing to merge does not create it
        // here.
        if (!isMergeable(group, report)) continue;
        // A folder that cannot be made fails every merge that was to go into it.
        if (!failure) failure = audioFolder.tryCreate();
        if (failure) {
            ++unmerged;
            for (const Member& member : group.members) unwritten.insert(member.file);
            continue;
        }
        const auto memberPaths = mapped(group.members, [](const Member& member) { return member.file->path; });
        const std::string output = audioFolder.claimPathAndPoolName(
            group.stem + ".wav", [&](const std::string& path) { return WAVMerger::isStampedMerge(path, memberPaths); });
        const bool merged = merge(group, output, report);
        // Failed merges count as well, since the tally tracks work done and not success.
        tally.made("Merging audio files");
        if (!merged) continue;
        pointAtMerged(group, output, redirections);
        // The first member is left out because its entry now stands for the merged file.
        for (const Member& member : std::span(group.members).subspan(1)) absorbed.insert(member.file);
    }
    if (failure) {
        report.addUnwritten(*failure, unmerged);
        return report.addEntry(errorSeverity, category, {}, *failure + ".");
    }
    redirections.applyTo(spec);

    // Entries are matched by address, so the survivors move into a second vector; erasing in place
    // would shift others onto the absorbed addresses. Pointers to pool entries taken earlier, such
    // as those from `foreseeMerges`, are invalid after the assignment.
    std::vector<ZelPoolFile> remaining;
    for (ZelPoolFile& file : spec.poolFiles) {
        if (!absorbed.contains(&file)) remaining.push_back(std::move(file));
    }
    spec.poolFiles = std::move(remaining);
}

}  // namespace quorvel::RPPAudioPipeline
