#include "ptx/read/pool.hpp"

#include <algorithm>
#include <unordered_map>

#include "media/volumes.hpp"
#include "ptx/format/session_layout.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr size_t longestPath = 4096;

struct PathRecord {
    PathRecordKind kind;
    int32_t parent;
    std::string name;
};

/// The records up to the first that is malformed.
std::vector<PathRecord> readPathRecords(const Block& list) {
    std::vector<PathRecord> records;
    for (size_t at = listCount.end(); auto name = readName(list, at + pathRecord::name);) {
        const PathRecordKind kind{readOrZero(list, pathRecord::kind.from(at))};
        if (kind > PathRecordKind::file || (kind == PathRecordKind::file && name->text.empty())) break;
        records.push_back({kind, readOrZero(list, pathRecord::parent.from(at)), std::move(name->text)});
        at = name->end + pathRecord::trailerLength;
    }
    return records;
}

std::string volumePath(const std::string& name) {
    return name.empty() || name == bootVolumeName ? "" : "/Volumes/" + name;
}

/// The path of a folder or a volume, when its parents lead up to a volume.
std::optional<std::string> pathThroughParents(const std::vector<PathRecord>& records, int32_t index) {
    std::vector<const std::string*> names;
    size_t length = 0;
    const PathRecord* record = elementAt(records, index);
    for (; record && record->kind == PathRecordKind::folder; record = elementAt(records, record->parent)) {
        names.push_back(&record->name);
        length += record->name.size() + 1;
        if (length > longestPath) return std::nullopt;
    }
    if (!record || record->kind != PathRecordKind::volume || record->name.size() > longestPath) return std::nullopt;

    std::string path = volumePath(record->name);
    for (; !names.empty(); names.pop_back()) path += "/" + *names.back();
    return path;
}

/// Some sessions number their folders as if the list held one file. There the folders behind a volume stand in the
/// order in which they nest, and the number that leads to each is one above that of its own parent.
std::map<int64_t, std::string> pathsByOrder(const std::vector<PathRecord>& records) {
    std::map<int64_t, std::string> paths;
    std::optional<std::string> path;
    for (const PathRecord& record : records) {
        if (record.kind == PathRecordKind::volume) path = volumePath(record.name);
        if (record.kind == PathRecordKind::folder && path && path->size() <= longestPath) {
            paths[int64_t{record.parent} + 1] = *path += "/" + record.name;
        }
    }
    return paths;
}

/// No record reads the name of a file, so each file takes its own.
std::vector<PTXPoolFile> filesOfRecords(std::vector<PathRecord> records) {
    const auto orderedPaths = pathsByOrder(records);
    // Many files share a folder: the path of each is made once, by the index of its record.
    std::unordered_map<int32_t, std::optional<std::string>> folderPaths;
    const auto folderPath = [&](int32_t index) -> const std::optional<std::string>& {
        const auto [entry, isNew] = folderPaths.try_emplace(index);
        if (!isNew) return entry->second;
        if (auto path = pathThroughParents(records, index)) return entry->second = std::move(path);
        const PathRecord* folder = elementAt(records, index);
        if (!folder || folder->kind != PathRecordKind::folder || folder->name.size() > longestPath)
            return entry->second;
        const std::string* parent = findValue(orderedPaths, folder->parent);
        if (parent) entry->second = *parent + "/" + folder->name;
        return entry->second;
    };

    std::vector<PTXPoolFile> files;
    for (PathRecord& record : records) {
        if (record.kind != PathRecordKind::file) continue;
        std::optional<std::string> path;
        if (const std::optional<std::string>& folder = folderPath(record.parent)) {
            path.emplace();
            path->reserve(folder->size() + 1 + record.name.size());
            path->append(*folder).append("/").append(record.name);
        }
        files.push_back({std::move(record.name), std::move(path)});
    }
    return files;
}

std::vector<PTXPoolFile> parsePathList(const std::optional<Block>& list) {
    return list ? filesOfRecords(readPathRecords(*list)) : std::vector<PTXPoolFile>{};
}

/// A pool can have a second, empty list.
std::optional<Block> largestPathList(const PTXParser& parser, ContentType pool) {
    const auto lists = parser.items(pool, ContentType::pathList);
    if (lists.empty()) return std::nullopt;
    return *std::ranges::max_element(lists, {}, &Block::span);
}

/// Where a file stands in the pool from 0, by the index of its record; empty for a record of a folder or a volume.
std::vector<std::optional<size_t>> placesOfRecords(const std::vector<PathRecord>& records) {
    std::vector<std::optional<size_t>> places(records.size());
    size_t files = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == PathRecordKind::file) places[i] = files++;
    }
    return places;
}

/// Shows `visit` the place in the pool from 0 of each entry that describes an audio file, with the entry, in the
/// order of the entries. An entry names its file by the index of the file's record, so folders count too.
template <typename Visit>
void visitAudioFileEntries(const PTXParser& parser, const std::vector<std::optional<size_t>>& places, Visit visit) {
    const bool hasFiles = std::ranges::any_of(places, [](const auto& place) { return place.has_value(); });
    for (const Block& entry : parser.items(ContentType::audioPool, ContentType::audioFileIdentity)) {
        const size_t record = readOrZero(entry, poolFileEntry::number);
        if (record < places.size() && places[record]) visit(*places[record], entry);
        // Where the list cannot be read, it most likely has one folder in front of its files.
        if (!hasFiles && record > 0) visit(record - 1, entry);
    }
}

/// By place in the pool, the last entry that describes each audio file.
std::map<size_t, Block> audioFileEntries(const PTXParser& parser, const std::vector<PathRecord>& records) {
    std::map<size_t, Block> entries;
    visitAudioFileEntries(parser, placesOfRecords(records),
                          [&](size_t place, const Block& entry) { entries[place] = entry; });
    return entries;
}

}  // namespace

std::optional<Block> audioPathList(const PTXParser& parser) { return largestPathList(parser, ContentType::audioPool); }

std::vector<PTXPoolFile> readAudioFiles(const PTXParser& parser) {
    auto records = readPathRecords(audioPathList(parser).value_or(Block{}));
    const auto places = placesOfRecords(records);
    auto files = filesOfRecords(std::move(records));
    // The last entry for a file holds; those for places beyond the files are passed over.
    std::vector<std::optional<Block>> entries(files.size());
    visitAudioFileEntries(parser, places, [&](size_t place, const Block& entry) {
        if (place < entries.size()) entries[place] = entry;
    });
    for (size_t place = 0; place < files.size(); ++place) {
        if (!entries[place]) continue;
        const Block& entry = *entries[place];
        PTXPoolFile& file = files[place];
        if (const auto frames = readOrZero(entry, poolFileEntry::frames)) file.frames = frames;
        if (const auto channels = readOrZero(entry, poolFileEntry::channels)) file.channels = channels;
    }
    return files;
}

std::vector<PTXPoolFile> readVideoFiles(const PTXParser& parser) {
    return parsePathList(largestPathList(parser, ContentType::videoPool));
}

std::vector<std::string> readPoolFileNames(const PTXParser& parser) {
    return mapped(parsePathList(audioPathList(parser)), [](PTXPoolFile& file) { return std::move(file.name); });
}

std::map<int64_t, std::string> readAudioFileIDs(const PTXParser& parser) {
    std::map<int64_t, std::string> identities;
    const auto records = readPathRecords(audioPathList(parser).value_or(Block{}));
    for (const auto& [place, entry] : audioFileEntries(parser, records)) {
        const auto mark = readOrZero(entry, poolFileEntry::identityMark);
        const Identifier identity = readIdentifier(entry.payload, poolFileEntry::identity).value_or(Identifier{});
        if ((mark == 0 || mark == identifierMark.front()) && identity != Identifier{}) {
            identities[static_cast<int64_t>(place) + 1] = hexText(identity);
        }
    }
    return identities;
}

}  // namespace quorvel::ptx::read
