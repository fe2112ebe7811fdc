/*
 * Turns the pool into the list of files that regions index, then works out where each file lies
 * and which of its channels a region plays. The result of resolveAudioFiles is meant as the
 * `files` of resolvePolyChannels, which looks entries up by a region's fileIndex; so renaming
 * changes names in place and leaves the order and number of entries alone. For each file in
 * question, resolvePolyChannels asks locatePoolFile for a path and reads the channel map and
 * header there.
 */
#include "ptx/read/sources.hpp"

#include <algorithm>
#include <unordered_set>

#include "media/source_lookups.hpp"
#include "ptx/read/file_metadata.hpp"
#include "ptx/read/source_search.hpp"
#include "support/collections.hpp"
#include "support/numbers.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/unique_names.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

// The set holds views into `files`, so no name may change while it lives. The search stops at the
// first name that is already in it.
bool haveNamesakes(const std::vector<PTXPoolFile>& files) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(files.size());
    return !std::ranges::all_of(files, [&](const PTXPoolFile& file) { return seen.insert(file.name).second; });
}

void renameNamesakes(std::vector<PTXPoolFile>& files) {
    if (!haveNamesakes(files)) return;
    UniqueNames names("_", 2);
    // Reserving every stored name before the first claim keeps a new name from colliding with that
    // of a file further down the list.
    for (const PTXPoolFile& file : files) names.reserve(file.name);

    std::unordered_map<std::string, const PTXPoolFile*> firstByName;
    for (PTXPoolFile& file : files) {
        // try_emplace keeps the earliest entry, so each later namesake is compared with the first
        // file of that name. The key is a copy and survives the renaming below.
        const PTXPoolFile& first = *firstByName.try_emplace(file.name, &file).first->second;
        if (&first == &file || !first.path || !file.path) continue;
        // Namesakes that cannot be compared on disk, or that turn out to be one file, go on
        // sharing their name.
        if (!fileExists(*first.path) || !fileExists(*file.path) || isSameFile(*first.path, *file.path)) continue;
        const std::string stem = withoutExtension(file.name);
        file.name = names.claim(stem, file.name.substr(stem.size()));
    }
}

/// The channels of the widest file that a recorder writes, where the session does not say how wide a file is.
constexpr int64_t mostPolyChannels = 64;

/// The channels of a file as its header gives them, else as the session recorded them.
int64_t channelsOf(const std::string& path, const PTXPoolFile& file) {
    try {
        return sourceHeader(path).channels;
    } catch (const Error&) {
        return file.channels.value_or(mostPolyChannels);
    }
}

/// 3 for "Take 1.A3".
std::optional<int64_t> recorderChannel(std::string_view regionName) {
    // The last mark counts: "Mix.A1.A3" gives 3.
    constexpr std::string_view mark = ".A";
    const size_t at = regionName.rfind(mark);
    return at == regionName.npos ? std::nullopt : parseInteger(regionName.substr(at + mark.size()));
}

}  // namespace

std::vector<PTXPoolFile> resolveAudioFiles(const PTXParser& parser, const std::optional<std::string>& audioFolder) {
    auto files = readAudioFiles(parser);
    renameNamesakes(files);
    // An empty pool is a valid answer when no region needs a file; guessing starts only when there
    // are regions.
    if (!files.empty() || parser.items(ContentType::audioRegions, ContentType::audioRegion).empty()) return files;
    return mapped(guessPoolFileNames(parser, audioFolder), [](const std::string& name) { return PTXPoolFile{name}; });
}

void resolvePolyChannels(std::vector<PTXRegion>& regions, const std::vector<PTXPoolFile>& files,
                         const std::optional<std::string>& audioFolder) {
    // Grouped by file, so that the channel map and header are read once however many regions use
    // the file. The pointers need `regions` to keep its size until the work is done.
    std::map<int64_t, std::vector<PTXRegion*>> regionsByFile;
    for (PTXRegion& region : regions) {
        if (!region.channel && elementAt(files, region.fileIndex) && recorderChannel(region.name)) {
            regionsByFile[region.fileIndex].push_back(&region);
        }
    }
    // The work is shared out by index, which a map does not offer. A region stands in one group
    // only, so no two tasks write to the same one.
    const std::vector work(regionsByFile.begin(), regionsByFile.end());
    parallelFor(work.size(), [&](size_t i) {
        const auto& [fileIndex, users] = work[i];
        const PTXPoolFile& file = *elementAt(files, fileIndex);
        const std::string path = locatePoolFile(file, audioFolder);
        const auto channels = readIXMLChannelMap(path);
        // A place that the file does not have would play another channel, or none.
        const int64_t places = channelsOf(path, file);
        for (PTXRegion* region : users) {
            // A recorder channel that the map lacks gives 0, which the check below rejects. Places
            // count from 1 and region channels from 0: if the map puts recorder channel 3 at place
            // 2, "Take 1.A3" gets channel 1.
            const int64_t place = valueOr(channels, *recorderChannel(region->name));
            if (place >= 1 && place <= places) region->channel = place - 1;
        }
    });
}

std::string locatePoolFile(const PTXPoolFile& file, const std::optional<std::string>& folder) {
    // Without a folder there is nothing to choose between, so the recorded path, or else the bare
    // name, is returned without a look at the disk.
    if (!folder || (file.path && sourceExists(*file.path))) return file.path.value_or(file.name);
    std::string inFolder = joinPath(*folder, safeFileName(file.name));
    return !file.path || sourceExists(inFolder) ? inFolder : *file.path;
}

}  // namespace quorvel::ptx::read
