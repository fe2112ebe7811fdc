/*
 * Finds a free file name by trying the wanted one and then numbered ones against four hurdles:
 * sources, the caller's own test, names already taken, and files present in the folder. A name
 * that passes is taken at once, so no later claim can get it. Names are compared through
 * `comparable`, while the name handed out keeps its own spelling.
 */
#include "media/output_names.hpp"

#include <fmt/core.h>

#include "media/source_lookups.hpp"
#include "platform/origin_records.hpp"
#include "support/paths.hpp"
#include "support/utf8.hpp"

namespace quorvel {
namespace {

std::string comparable(std::string_view fileName) { return lowercased(composed(fileName)); }

}  // namespace

OutputNames::OutputNames(std::string folder) : folder_(std::move(folder)) { reserve(folderRecordName); }

void OutputNames::protect(const std::string& sourcePath) {
    // A source whose identity cannot be had is passed over, as no name could be matched to it.
    if (const auto identity = sourceStatus(sourcePath).identity) sources_.insert(*identity);
}

void OutputNames::reserve(std::string_view fileName) { taken_.insert(comparable(fileName)); }

std::string OutputNames::claim(std::string_view fileName, const std::function<bool(const std::string&)>& isAcceptable,
                               const IsOwnOutput& isOwnOutput) {
    lastClaimAvoidedAFile_ = false;
    const auto take = [&](const std::string& name) {
        // These tests come before the one for a present file, so `lastClaimAvoidedAFile_` is set
        // only where that file alone stood in the way.
        if (leadsToSource(name) || (isAcceptable && !isAcceptable(name)) || taken_.contains(comparable(name))) {
            return false;
        }
        if (isOccupied(name, isOwnOutput)) {
            lastClaimAvoidedAFile_ = true;
            return false;
        }
        return taken_.insert(comparable(name)).second;
    };
    std::string name = writableFileName(fileName);
    if (take(name)) return name;

    // From the first number each time, since a file that this conversion would write may lie under any of them.
    int64_t number = 1;
    do {
        // The suffix is put on the original name each time, so after "Kick_2.wav" comes
        // "Kick_3.wav", not "Kick_2_3.wav".
        name = writableFileName(fileName, fmt::format("_{}", ++number));
    } while (!take(name));
    return name;
}

bool OutputNames::isOccupied(const std::string& fileName, const IsOwnOutput& isOwnOutput) {
    if (!present_) {
        // One listing for all the names of a run; what this run writes there later is in `taken_`.
        present_.emplace();
        for (const std::string& name : listDirectory(folder_)) present_->emplace(comparable(name), name);
    }
    const auto found = present_->find(comparable(fileName));
    if (found == present_->end()) return false;
    // A present "kick.wav" blocks "Kick.wav" without asking `isOwnOutput`; only an exact match of
    // the spelling can be used again.
    return found->second != fileName || !isOwnOutput || !isOwnOutput(joinPath(folder_, fileName));
}

bool OutputNames::leadsToSource(const std::string& fileName) const {
    const auto identity = fileIdentity(joinPath(folder_, fileName));
    return identity && sources_.contains(*identity);
}

}  // namespace quorvel
