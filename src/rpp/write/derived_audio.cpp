#include "rpp/write/derived_audio.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "media/wav_merger.hpp"
#include "model/channel_format.hpp"
#include "platform/atomic_file.hpp"
#include "rpp/write/clip_groups.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"

namespace quorvel::rpp::write {
namespace {

/// A file to be made, and the items that are to play it.
struct Task {
    std::vector<std::string_view> sourceNames;  ///< In the order of the track's channels.
    std::vector<int64_t> channels;              ///< What an extraction takes, counted from 1.
    WAVMerger::Placement placement;             ///< Where a merge puts each source.
    std::vector<ClipGroup*> items;
    std::string ending;  ///< What an extraction's name has after the source's stem.
    std::string fileName;
    bool succeeded = false;
    bool wasWritten = false;               ///< Rather than kept as an earlier run made it.
    std::optional<std::string> unwritten;  ///< Why the file could not be written, when that was the failure.
};

/// Counts the files that the tasks wrote, and notes those that could not be written.
void noteOutcomes(const std::vector<Task>& tasks, AudioFiles& audio) {
    for (const Task& task : tasks) {
        if (task.wasWritten) ++audio.madeFiles;
        if (task.unwritten) audio.unwritten.push_back(*task.unwritten);
    }
}

/// Tasks in the order in which they are first needed.
class TaskList {
public:
    Task& add(ClipGroup& item, std::vector<std::string_view> sourceNames, std::vector<int64_t> channels = {},
              WAVMerger::Placement placement = {}) {
        const auto [entry, isNew] = indexes_.try_emplace(
            {sourceNames, channels, placement.inputOfChannel, placement.channelMask}, tasks.size());
        if (isNew) tasks.push_back({std::move(sourceNames), std::move(channels), std::move(placement)});
        tasks[entry->second].items.push_back(&item);
        return tasks[entry->second];
    }

    std::vector<Task> tasks;

private:
    using Key = std::tuple<std::vector<std::string_view>, std::vector<int64_t>, std::vector<std::optional<size_t>>,
                           std::optional<uint32_t>>;
    std::map<Key, size_t> indexes_;
};

bool usesFirstTwoLanes(const TrackEntry& entry) {
    const auto uses = [&](int64_t lane) { return std::ranges::count(entry.clips(), lane, &FadedClip::lane) > 0; };
    return hasType(*entry.track, ptTrackType::audio) && uses(0) && uses(1);
}

/// Points the items of the tasks that succeeded at their new files, and counts those tasks.
size_t repointItems(const std::vector<Task>& tasks, ClipGroup::Source source, AudioFiles& audio) {
    size_t succeeded = 0;
    for (const Task& task : tasks) {
        if (!task.succeeded) continue;
        ++succeeded;
        const std::string* path = audio.holdLinkPath(task.fileName);
        for (ClipGroup* item : task.items) {
            item->source = source;
            item->filePath = path;
        }
    }
    return succeeded;
}

// Merging.

/// The files on the item's channels, and the channel of the track of each; nothing unless one interleaved file can
/// stand for them all.
struct SplitMonoFiles {
    std::vector<std::string_view> files;
    std::vector<int64_t> lanes;
};

SplitMonoFiles splitMonoFiles(const ClipGroup& item) {
    SplitMonoFiles found;
    const FadedClip* previous = nullptr;
    for (const FadedClip* clip : item.members) {
        if (clip->file().empty() || clip->sourceIn != item.first().sourceIn) return {};
        const bool sharesLane = previous && previous->lane() == clip->lane();
        if (sharesLane && previous->file() != clip->file()) return {};
        if (!sharesLane) {
            found.files.push_back(clip->file());
            found.lanes.push_back(clip->lane());
        }
        previous = clip;
    }
    const auto& files = found.files;
    if (files.size() < 2 || std::set(files.begin(), files.end()).size() != files.size()) return {};
    return found;
}

std::vector<Task> findMerges(Conversion& conversion) {
    TaskList list;
    for (TrackEntry& entry : conversion.entries) {
        const auto format = ownFormat(*entry.track);
        if (channelCount(format) < 2 || !usesFirstTwoLanes(entry)) continue;
        for (ClipGroup& item : entry.items()) {
            // The file's channels lie where REAPER plays the track's channels that they give.
            if (auto found = splitMonoFiles(item); !found.files.empty()) {
                auto placement = WAVMerger::placementOnTrack(format, found.lanes);
                list.add(item, std::move(found.files), {}, std::move(placement));
            }
        }
    }
    return std::move(list.tasks);
}

std::string mergedName(const Task& task) {
    const std::string name = splitMonoBaseName(safeFileName(task.sourceNames.front()));
    const std::string extension = lowercaseExtension(name);
    return extension == "aif" || extension == "aiff" ? withoutExtension(name) + ".wav" : name;
}

bool reportMissingSources(const Task& task, const AudioFiles& audio) {
    bool anyMissing = false;
    for (const std::string_view name : task.sourceNames) {
        if (audio.locateSourceFile(name).exists) continue;
        logLine("Merge: MISSING {} for {}", lastPathComponent(name), mergedName(task));
        anyMissing = true;
    }
    return anyMissing;
}

std::string byteAmount(uint64_t bytes) {
    const double megabytes = static_cast<double>(bytes) / (1 << 20);
    return megabytes >= 1024 ? fmt::format("{:.1f} GB", megabytes / 1024) : fmt::format("{:.0f} MB", megabytes);
}

void runMerges(std::vector<Task>& tasks, const AudioFiles& audio, const FileTally& tally) {
    const auto sourcePaths = [&](const Task& task) {
        return mapped(task.sourceNames, [&](std::string_view name) { return audio.locateSourceFile(name).path(); });
    };
    uint64_t totalBytes = 0;
    for (const Task& task : tasks) {
        for (const std::string& path : sourcePaths(task)) totalBytes += fileSize(path).value_or(0);
    }
    std::atomic<uint64_t> bytesCompleted = 0;
    const auto bytes = [&](uint64_t completed) {
        return tally.isShown() ? fmt::format("{}/{}", byteAmount(completed), byteAmount(totalBytes)) : std::string();
    };
    const auto report = [&](int64_t written) {
        tally.tell("Merging audio files", bytes(bytesCompleted += static_cast<uint64_t>(written)));
    };

    parallelFor(tasks.size(), [&](size_t index) {
        Task& task = tasks[index];
        const std::string output = audio.folder.diskPath(task.fileName);
        try {
            // Kept only when it was made of these sources, in this order, and none has changed since.
            task.wasWritten = WAVMerger::merge(sourcePaths(task), output, task.placement, report);
            task.succeeded = true;
        } catch (const Error& error) {
            if (dynamic_cast<const WriteError*>(&error)) task.unwritten = error.what();
            logLine("Merge failed for {}: {}", task.fileName, error.what());
        }
        tally.made("Merging audio files", bytes(bytesCompleted));
    });
}

size_t mergedSourceCount(const std::vector<Task>& tasks) {
    std::set<std::string_view> names;
    for (const Task& task : tasks) {
        if (task.succeeded) names.insert(task.sourceNames.begin(), task.sourceNames.end());
    }
    return names.size();
}

// Extracting.

/// Which files the extractions make: always the copies of files whose channels REAPER is to play in another order, and
/// with them, where asked, the pairs of channels that stereo tracks play of wider files.
enum class Extractions : uint8_t { reorderedOnly, withStereoPairs };

/// The extraction of the pair of channels that an item of a stereo track plays of a wider file, if it plays one.
void addStereoPair(TaskList& list, ClipGroup& item, AudioFiles& audio) {
    const FadedClip& left = item.first();
    const FadedClip& right = *item.members.back();
    const auto playsLeftFile = [&](const FadedClip* clip) { return clip->file() == left.file(); };
    if (left.lane() != 0 || right.lane() != 1 || !std::ranges::all_of(item.members, playsLeftFile)) return;
    if (audio.channelCount(left.file()) < 3) return;
    list.add(item, {left.file()},
             {saturatingAdd(left.clip->chanSourceStart.value_or(0), 1),
              saturatingAdd(right.clip->chanSourceStart.value_or(1), 1)})
        .ending = "_stereo";
}

std::vector<Task> findExtractions(Conversion& conversion, AudioFiles& audio, Extractions extractions) {
    TaskList list;
    for (TrackEntry& entry : conversion.entries) {
        if (!hasType(*entry.track, ptTrackType::audio)) continue;
        const std::string_view format = ownFormat(*entry.track);
        const bool takesPairs = format == "stereo" && extractions == Extractions::withStereoPairs;
        for (ClipGroup& item : entry.items()) {
            if (takesPairs) addStereoPair(list, item, audio);
            const auto channels = channelsInREAPEROrder(item, format, audio);
            if (!channels || playsFileInOrder(*channels)) continue;
            list.add(item, {item.first().file()}, mapped(*channels, [](int64_t channel) { return channel + 1; }))
                .ending = "_" + std::string(format);
        }
    }
    return std::move(list.tasks);
}

/// Makes the files of the extractions, and points their items at them.
void extractFromPoly(Conversion& conversion, AudioFiles& audio, Extractions extractions) {
    std::vector<Task> tasks = findExtractions(conversion, audio, extractions);
    if (tasks.empty()) return;
    createMediaFolder(audio.folder);
    for (Task& task : tasks) {
        const std::vector<std::string> sources{audio.locateSourceFile(task.sourceNames.front()).path()};
        task.fileName = audio.folder.names.claim(
            fileStem(task.sourceNames.front()) + task.ending + ".wav", {},
            [&](const std::string& path) { return WAVMerger::isExtraction(path, sources.front(), task.channels); });
    }
    logLine("Extract poly: {} files to convert to stereo", tasks.size());

    parallelFor(tasks.size(), [&](size_t index) {
        Task& task = tasks[index];
        const std::string output = audio.folder.diskPath(task.fileName);
        try {
            // As a merge, kept only when made of this source's channels as they are now.
            task.wasWritten = WAVMerger::extractChannels(audio.locateSourceFile(task.sourceNames.front()).path(),
                                                         task.channels, output);
            task.succeeded = true;
        } catch (const Error& error) {
            if (dynamic_cast<const WriteError*>(&error)) task.unwritten = error.what();
            logLine("Extract failed for {}: {}", task.fileName, error.what());
        }
        conversion.tally.made("Extracting poly channels");
    });
    noteOutcomes(tasks, audio);
    const size_t extracted = repointItems(tasks, ClipGroup::Source::extracted, audio);
    logLine("Extract poly: completed {0}/{0}, mapping has {1} entries", tasks.size(), extracted);
}

}  // namespace

std::optional<std::vector<int64_t>> channelsInREAPEROrder(const ClipGroup& item, std::string_view format,
                                                          AudioFiles& audio) {
    // One channel lies alike in both orders, as do the two of a stereo track, as most items' do.
    if (item.source != ClipGroup::Source::own || item.members.size() < 2) return std::nullopt;
    const std::span<const int64_t> order = reaperChannelOrder(format);
    if (item.members.size() > order.size() || std::ranges::is_sorted(order)) return std::nullopt;
    const FadedClip& first = item.first();
    if (audio.channelCount(first.file()) < 2) return std::nullopt;
    // A channel of the track that no clip lies on is silent.
    std::vector<int64_t> channels(order.size(), WAVMerger::silentChannel - 1);
    int64_t previousLane = -1;
    for (const FadedClip* clip : item.members) {
        const bool isSameClip = clip->file() == first.file() && clip->sourceIn == first.sourceIn;
        const int64_t lane = clip->lane();
        if (!clip->clip->chanTargetLane || lane <= previousLane || lane >= std::ssize(order) || !isSameClip) {
            return std::nullopt;
        }
        channels[static_cast<size_t>(order[static_cast<size_t>(lane)])] = clip->clip->chanSourceStart.value_or(lane);
        previousLane = lane;
    }
    return channels;
}

bool playsFileInOrder(std::span<const int64_t> channels) {
    for (size_t channel = 0; channel < channels.size(); ++channel) {
        if (std::cmp_not_equal(channels[channel], channel)) return false;
    }
    return true;
}

void mergeAllSplitMonoFiles(Conversion& conversion, AudioFiles& audio) {
    using enum Extractions;
    const RppComposer& composer = conversion.composer;
    if (!composer.audioDir || !composer.outputDir) {
        logLine("Merge: audioDir or outputDir is nil, skipping");
        return;
    }
    std::vector<Task> tasks = findMerges(conversion);
    const size_t found = tasks.size();
    logLine("Merge: found {} unique file pairs to merge", found);
    if (found == 0) {
        if (composer.progress) conversion.tally.foresee(findExtractions(conversion, audio, reorderedOnly).size());
        return extractFromPoly(conversion, audio, reorderedOnly);
    }

    std::erase_if(tasks, [&](const Task& task) { return reportMissingSources(task, audio); });
    if (!tasks.empty()) createMediaFolder(audio.folder);
    for (Task& task : tasks) {
        const auto sources =
            mapped(task.sourceNames, [&](std::string_view name) { return audio.locateSourceFile(name).path(); });
        task.fileName = audio.folder.names.claim(mergedName(task), {}, [&](const std::string& path) {
            return WAVMerger::isMerge(path, sources, task.placement);
        });
    }
    logLine("Merge: {} tasks with all files present (from {} unique pairs)", tasks.size(), found);

    // The extractions that follow are counted on the same bar, from the first merge; the files that the merges take
    // are not copied.
    conversion.tally.foresee(tasks.size() +
                             (composer.progress ? findExtractions(conversion, audio, withStereoPairs).size() : 0));
    if (conversion.foreseenCopies > 0) {
        std::set<std::string_view> taken;
        for (const Task& task : tasks) {
            for (const std::string_view name : task.sourceNames) {
                if (!audio.folder.holdsByName(name)) taken.insert(name);
            }
        }
        const size_t settled = std::min(taken.size(), conversion.foreseenCopies);
        conversion.tally.settle(settled, 0);
        conversion.foreseenCopies -= settled;
    }
    runMerges(tasks, audio, conversion.tally);
    noteOutcomes(tasks, audio);
    const size_t merged = repointItems(tasks, ClipGroup::Source::merged, audio);
    logLine("Merge: completed {}/{} pairs, mapping has {} entries", merged, tasks.size(), mergedSourceCount(tasks));
    extractFromPoly(conversion, audio, withStereoPairs);
}

}  // namespace quorvel::rpp::write
