/*
 * Proposes files below the search folders for those that a preflight missed, best first. The
 * folders are walked once into a list, and two tables point into it, by name and by identity. Each
 * missing file draws from the table that suits its key; what it finds there is compared, filtered
 * by key and format, and sorted by score.
 */
#include "preflight/relinker.hpp"

#include <algorithm>
#include <unordered_map>

#include "model/media_types.hpp"
#include "platform/files.hpp"
#include "ptx/read/file_metadata.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace quorvel {
namespace {

using Key = PTXLinkingOptions::Key;

// Files of other types get no identity in the index, so a search by identity cannot propose them.
constexpr std::string_view ptAudioExtensions[] = {"wav", "aif", "aiff"};

struct DiskFile {
    std::string url;
    std::string name;  ///< Composed, since the session and the disk may spell an accent differently.
    std::optional<std::string> fileID;
    PTXMissingFileKind kind = PTXMissingFileKind::audio;
};

std::vector<DiskFile> indexSearchFolders(const std::vector<std::string>& folders) {
    std::vector<DiskFile> files;
    for (const std::string& folder : folders) {
        for (const std::string& path : listFilesRecursively(folder)) {
            if (isAudioPath(path) || isVideoPath(path)) {
                files.push_back({path, composed(lastPathComponent(path)), std::nullopt,
                                 isVideoPath(path) ? PTXMissingFileKind::video : PTXMissingFileKind::audio});
            }
        }
    }
    // Runs after the list is complete: each call writes to its own element, which is sound only
    // while the vector does not grow.
    parallelFor(files.size(), [&](size_t i) {
        if (isOneOf(lowercaseExtension(files[i].name), ptAudioExtensions))
            files[i].fileID = ptx::read::readAudioFileID(files[i].url);
    });
    return files;
}

PTXRelinkCandidate compare(const PTXMissingFile& wanted, const DiskFile& file) {
    return {.url = file.url,
            .idMatch = wanted.fileID && !wanted.fileID->empty() && wanted.fileID == file.fileID,
            .nameMatch = composed(wanted.name) == file.name,
            .formatMatch = wanted.fileExtension.empty() || wanted.fileExtension == dottedExtension(file.name)};
}

bool acceptedByKey(const PTXRelinkCandidate& candidate, Key key) {
    switch (key) {
        case Key::name: return candidate.nameMatch;
        case Key::fileID: return candidate.idMatch;
        case Key::nameAndID: return candidate.nameMatch && candidate.idMatch;
    }
    return false;
}

}  // namespace

// An identity alone gives 50 and outranks name and format together, which give 30.
int PTXRelinkCandidate::score() const { return (idMatch ? 50 : 0) + (nameMatch ? 20 : 0) + (formatMatch ? 10 : 0); }

std::map<int64_t, std::vector<PTXRelinkCandidate>> PTXRelinker::findCandidates(
    const std::vector<PTXMissingFile>& missing, const std::vector<std::string>& searchFolders,
    const PTXLinkingOptions& options) {
    const std::vector<DiskFile> files = indexSearchFolders(searchFolders);
    // The tables hold pointers into `files`, which must therefore stay unchanged for as long as
    // they are used.
    std::unordered_map<std::string, std::vector<const DiskFile*>> byName;
    std::unordered_map<std::string, std::vector<const DiskFile*>> byIdentity;
    for (const DiskFile& file : files) {
        byName[file.name].push_back(&file);
        if (file.fileID) byIdentity[*file.fileID].push_back(&file);
    }

    std::map<int64_t, std::vector<PTXRelinkCandidate>> result;
    for (const PTXMissingFile& wanted : missing) {
        // A video, and a file of which the session recorded no identity, such as every file of a REAPER project, can
        // only be found by its name.
        const bool hasID = wanted.fileID && !wanted.fileID->empty();
        const Key key = wanted.kind == PTXMissingFileKind::video || !hasID ? Key::name : options.key;
        std::vector<PTXRelinkCandidate> candidates;
        // For `nameAndID` the identity table is searched, and `acceptedByKey` then drops those
        // whose name differs. Names are composed on both sides, or an accent spelled in two ways
        // would miss.
        for (const DiskFile* file : key == Key::name ? valueOr(byName, composed(wanted.name))
                                                     : valueOr(byIdentity, wanted.fileID.value_or(""))) {
            if (file->kind != wanted.kind) continue;
            PTXRelinkCandidate candidate = compare(wanted, *file);
            if (acceptedByKey(candidate, key) && (candidate.formatMatch || !options.matchFormat))
                candidates.push_back(std::move(candidate));
        }
        // Stability keeps the order of the index among equal scores, hence that of the folders.
        std::ranges::stable_sort(candidates, std::greater{}, &PTXRelinkCandidate::score);
        // A file without candidates gets no entry, rather than an empty list.
        if (!candidates.empty()) result[wanted.index] = std::move(candidates);
    }
    return result;
}

}  // namespace quorvel
