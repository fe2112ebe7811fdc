/*
 * Chooses a session's audio or video files, orders them folder by folder, and resolves the name
 * that a clip gives for its source to one of them. The lists hold pointers into `spec.poolFiles`,
 * so that vector must not reallocate while a list, or a `PoolNames` made from one, is in use. A
 * `PoolNames` fills both its maps as it is made, and its lookups only read them.
 */
#include "ptx/write/pool/pool_files.hpp"

#include "ptx/write/pool/audio_pool.hpp"
#include "ptx/write/pool/path_list.hpp"
#include "support/collections.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel::ptx::write {
namespace {

PoolFiles selectPoolFiles(const PTXSessionSpec& spec, bool isVideo) {
    PoolFiles files;
    for (const ZelPoolFile& file : spec.poolFiles) {
        if (file.isVideo() == isVideo) files.push_back(&file);
    }
    return files;
}

}  // namespace

PoolFiles audioPoolFiles(const PTXSessionSpec& spec) { return selectPoolFiles(spec, false); }

PoolFiles videoPoolFiles(const PTXSessionSpec& spec) { return selectPoolFiles(spec, true); }

// Files keep their order within a folder: a/1, b/2, a/3 come out as a/1, a/3, b/2.
PoolFiles groupedByFolder(const PoolFiles& files) {
    std::unordered_map<std::string, size_t> placeOfFolder;
    std::vector<PoolFiles> folders;
    for (const ZelPoolFile* file : files) {
        // For a new folder, `folders.size()` is the index of the group that the next line adds.
        const auto [place, isNew] = placeOfFolder.emplace(standardizedParentFolder(file->path), folders.size());
        if (isNew) folders.emplace_back();
        folders[place->second].push_back(file);
    }
    PoolFiles grouped;
    for (PoolFiles& folder : folders) appendAll(grouped, std::move(folder));
    return grouped;
}

PoolNames::PoolNames(const PoolFiles& files) {
    for (const ZelPoolFile* file : files) {
        const std::string name = file->displayName();
        const ZelPoolFile* first = byDisplayName_.emplace(name, file).first->second;
        if (first->path != file->path) {
            logWarning("'{}' and '{}' are both named '{}' in the pool; clips of that name play the first", first->path,
                       file->path, name);
        }
        // Only a media extension is left out: "take.1" or "take.L" is another file than "take".
        const std::string fileName = lastPathComponent(file->path);
        for (auto& other : {file->path, fileName, withoutMediaExtension(fileName), withoutMediaExtension(name)}) {
            const ZelPoolFile*& owner = byOtherName_.emplace(other, file).first->second;
            // A null owner stays null, so a third file of that name cannot claim it.
            if (owner && owner->path != file->path) owner = nullptr;
        }
    }
}

const ZelPoolFile* PoolNames::displayedAs(const std::string& name) const { return valueOr(byDisplayName_, name); }

const ZelPoolFile* PoolNames::find(const std::string& name) const {
    const ZelPoolFile* file = displayedAs(name);
    return file ? file : valueOr(byOtherName_, name);
}

}  // namespace quorvel::ptx::write
