/*
 * Turns the files' folders into numbered path records and a list of volumes. Both work on runs of
 * neighbouring files in the same folder, so files grouped by folder give the shortest list. The
 * records of the folders and files come first, and the ways from the volumes down to those folders
 * follow.
 */
#include "ptx/write/pool/path_list.hpp"

#include <set>

#include "media/volumes.hpp"
#include "platform/files.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/format/session_layout.hpp"
#include "support/paths.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr ContentType volumeEntry{0x0F3C};
constexpr int64_t noParentRecord = -1;
constexpr std::array<uint8_t, pathRecord::trailerLength> folderTrailer{};

/// Path records, numbered on from `next`.
struct Records {
    int64_t next = 0;
    Bytes bytes;

    // Returns the number of the new record, which is its place in the list, so records must be
    // joined in the order of their numbers.
    int64_t add(PathRecordKind kind, int64_t parent, std::string_view name, ByteView trailer) {
        appendParts(bytes, raw(kind), i32(parent), text(name), trailer);
        return next++;
    }
};

bool opensRun(const std::vector<ListedFile>& files, size_t index) {
    // Only the file in front is compared: folders A, A, B, A make three runs, and A is entered
    // twice.
    return index == 0 || files[index].folder != files[index - 1].folder;
}

/// Adds the volume and the folders that lead down to `directory`; returns the last of them.
int64_t addWayTo(Records& records, const std::string& directory) {
    const VolumePath path = splitVolumePath(directory);
    int64_t parent = records.add(PathRecordKind::volume, noParentRecord, path.volume, volumeIDBytes(path.volume));
    for (const std::string& name : path.components) {
        parent = records.add(PathRecordKind::folder, parent, name, folderTrailer);
    }
    return parent;
}

}  // namespace

std::string standardizedParentFolder(const std::string& path) { return parentPath(absolutePath(path)); }

PoolPaths listPoolPaths(const std::vector<ListedFile>& files, std::string_view typeCode) {
    PoolPaths paths;
    // Counted beforehand, because the ways are numbered from behind the last file and the folders
    // need those numbers as parents.
    for (size_t index = 0; index < files.size(); ++index) paths.folderCount += opensRun(files, index);

    Records contents;
    Records ways{.next = std::ssize(files) + paths.folderCount};
    int64_t folder = 0;
    for (size_t index = 0; index < files.size(); ++index) {
        const ListedFile& file = files[index];
        if (opensRun(files, index)) {
            // Take x and y in /Audio/Day1 and z in /Audio/Day2. The ways start at 3 + 2 = 5:
            // volume 5 and Audio 6, then 7 and 8 for the second run. Day1 is 0 under 6, x and y
            // are 1 and 2, Day2 is 3 under 8, and z is 4. The payload gives 9 records.
            const int64_t parent = addWayTo(ways, parentPath(file.folder));
            folder = contents.add(PathRecordKind::folder, parent, lastPathComponent(file.folder), folderTrailer);
        }
        paths.fileNumbers.push_back(contents.add(PathRecordKind::file, folder, file.name, asBytes(typeCode)));
    }
    paths.payload = concat(u32(ways.next), contents.bytes, ways.bytes);
    return paths;
}

Bytes volumeListBlock(const std::vector<ListedFile>& files) {
    std::set<std::string> listed;
    Bytes entries;
    for (size_t index = 0; index < files.size(); ++index) {
        if (!opensRun(files, index)) continue;
        const std::string volume = splitVolumePath(parentPath(files[index].folder)).volume;
        // A volume is entered once, where it is first met, so the size of the set is also the
        // number of entries.
        if (!listed.insert(volume).second) continue;
        const std::string mountPath = volume == bootVolumeName ? "/" : "/Volumes/" + volume + "/";
        appendBlock(entries, volumeEntry, 1, text(volume), volumeIDBytes(volume), text(mountPath));
    }
    return block(ContentType::volumeList, 1, u32(std::ssize(listed)), entries);
}

}  // namespace quorvel::ptx::write
