/*
 * Decides under which path each media file of a conversion is written, and remembers each time a
 * file had to take another name. The claim methods ask `names` for a free name and pass the answer
 * through `noteClaim`, which records and perhaps logs the difference; `describe` words it for the
 * log and for a report alike. Sources must be protected before the first claim, which the
 * constructor with a session spec does for the pool.
 */
#include "media/media_folder.hpp"

#include <fmt/core.h>

#include "media/stage/pool_edits.hpp"
#include "platform/atomic_file.hpp"
#include "support/log.hpp"
#include "support/paths.hpp"

namespace quorvel {

// `names` is declared before `name_` and so is initialised first: it reads `name` before the move
// empties it. Swapping the two declarations would break the path.
MediaFolder::MediaFolder(std::string_view outputDirectory, std::string name)
    : names(absolutePath(joinPath(outputDirectory, name))), name_(std::move(name)) {}

MediaFolder::MediaFolder(std::string_view outputDirectory, std::string name, const PTXSessionSpec& spec)
    : MediaFolder(outputDirectory, std::move(name)) {
    for (const ZelPoolFile& file : spec.poolFiles) {
        // Pool names are kept apart from the file names in `names`, since only
        // `claimPathAndPoolName` has to avoid them.
        poolNames_.insert(RPPAudioPipeline::referenceName(file));
        names.protect(file.path);
        // Pro Tools would link an offline file to whatever has its name.
        if (!fileExists(file.path)) names.reserve(lastPathComponent(file.path));
    }
}

std::string MediaFolder::diskPath(std::string_view fileName) const { return joinPath(path(), safeFileName(fileName)); }

std::string MediaFolder::relativePath(std::string_view fileName) const {
    const std::string name = safeFileName(fileName);
    // A name alone that holds a backslash would read as a folder and a file, as a project saved on Windows names them.
    if (name_.empty() && name.find('\\') != std::string::npos) return "./" + name;
    return joinPath(name_, name);
}

// The answer is kept by the text of the parent path, so `liesInFolder` runs once for each
// different parent, however many files share it.
bool MediaFolder::holds(const std::string& filePath) {
    const auto [known, isNew] = isThisFolder_.try_emplace(parentPath(filePath));
    if (isNew) known->second = liesInFolder(filePath, path());
    return known->second;
}

bool MediaFolder::holdsByName(std::string_view relativePath) const { return relativePath.starts_with(name_ + "/"); }

void MediaFolder::create() {
    if (!isReady_) createDirectories(path());
    // Set only once the folder has been created, so a call after a failure tries again, while
    // later calls after a success do nothing.
    isReady_ = true;
}

std::optional<std::string> MediaFolder::tryCreate() {
    try {
        create();
    } catch (const FileError& error) {
        return fmt::format("Could not create '{}' — {}", path(), error.what());
    }
    return std::nullopt;
}

// Must follow its claim directly, because `lastClaimAvoidedAFile` tells only of the latest one.
// The cases exclude each other in this order: a name that cannot be written, a name under which
// another file lies, and a copy named otherwise than its source. At most one entry is added, and
// `given` comes back unchanged.
std::string MediaFolder::noteClaim(std::string_view fileName, std::string given, std::string_view ownName) {
    const std::string wanted = safeFileName(fileName);
    if (writableFileName(fileName) != wanted) {
        namesTakenBeside_.push_back({wanted, given, true});
        if (logsNamesTakenBeside_) logWarning("{}", describe(namesTakenBeside_.back()));
    } else if (names.lastClaimAvoidedAFile()) {
        namesTakenBeside_.push_back({wanted, given});
        if (logsNamesTakenBeside_) logLine("Copy: {}", describe(namesTakenBeside_.back()));
    } else if (!ownName.empty() && given != ownName) {
        namesTakenBeside_.push_back({wanted, given, false, std::string(ownName)});
        if (logsNamesTakenBeside_) logLine("Copy: {}", describe(namesTakenBeside_.back()));
    }
    return given;
}

std::string MediaFolder::claimPath(std::string_view fileName, const OutputNames::IsOwnOutput& isOwnOutput,
                                   std::string_view ownName) {
    return joinPath(path(), noteClaim(fileName, names.claim(fileName, {}, isOwnOutput), ownName));
}

std::string MediaFolder::claimPathAndPoolName(std::string_view fileName, const OutputNames::IsOwnOutput& isOwnOutput) {
    const auto isNewPoolName = [&](const std::string& name) {
        // A pool entry may go by its name with or without the extension, so "Kick_2.wav" is turned
        // down if the pool has "Kick_2.wav" or "Kick_2".
        return !poolNames_.contains(name) && !poolNames_.contains(withoutExtension(name));
    };
    return joinPath(path(), noteClaim(fileName, names.claim(fileName, isNewPoolName, isOwnOutput), {}));
}

std::string MediaFolder::claimForCopy(std::string_view fileName, const std::string& source) {
    // The source already lies at the wanted path, so it keeps its name; nothing is claimed or
    // noted.
    if (isSameFile(source, diskPath(fileName))) return safeFileName(fileName);
    const auto isCopy = [&](const std::string& path) { return isCopyOf(path, source); };
    return noteClaim(fileName, names.claim(fileName, {}, isCopy), lastPathComponent(source));
}

std::string MediaFolder::describe(const NameTakenBeside& name) const {
    if (name.isUnwritable) {
        return fmt::format("'{}' is no name that every session, project and disk can hold — its copy is '{}/{}'",
                           shownName(name.wanted), name_, name.given);
    }
    if (!name.own.empty()) {
        // A copy of "a.wav" that wanted "b.wav" and got "b_2.wav" is told why; one that got
        // "b.wav" needs no reason.
        const std::string taken =
            name.given == name.wanted
                ? std::string()
                : fmt::format(", as another file of this conversion is copied as '{}/{}'", name_, name.wanted);
        return fmt::format("'{}' is copied as '{}/{}'{}", shownName(name.own), name_, name.given, taken);
    }
    return fmt::format("'{}/{}' is another session's file and stays as it is — this one's is '{}/{}'", name_,
                       name.wanted, name_, name.given);
}

bool liesInFolder(const std::string& filePath, const std::string& folder) {
    const std::string parent = parentPath(absolutePath(filePath));
    // The comparison of texts comes first and spares the look at the disk; `isSameFile` then finds
    // a folder reached by another route, such as a link.
    return parent == absolutePath(folder) || isSameFile(parentPath(filePath), folder);
}

}  // namespace quorvel
