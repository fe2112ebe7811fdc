#pragma once

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.hpp"

namespace quorvel {

/// Hands out the names of the files that one conversion writes into one folder, so that none lands on another or on
/// a source, nor on a file that is already there and is not this conversion's own earlier output: another session
/// may play it. Names that differ only in case count as equal, as they do where the session will be opened.
class OutputNames {
public:
    /// Whether the file at a path holds what this conversion would write there, which it then uses as it is.
    using IsOwnOutput = std::function<bool(const std::string& path)>;

    /// The name of the folder's record of origins is never handed out.
    explicit OutputNames(std::string folder);

    const std::string& folder() const { return folder_; }

    /// Keeps every name that leads to this file, by any link, from being handed out. Call it for each source first.
    void protect(const std::string& sourcePath);

    /// Keeps a name from being handed out, such as that of an offline file which would be linked by it.
    void reserve(std::string_view fileName);

    /// Takes the last component of `fileName` as a name that can be written (`writableFileName`), else the first free
    /// name with "_2", "_3" ... before the extension.
    /// `isAcceptable` may turn down further names. A name under which a file lies is taken only when `isOwnOutput`
    /// says that the file holds what this conversion would write there, under exactly that name; it is then used as
    /// it is, and never written again.
    std::string claim(std::string_view fileName, const std::function<bool(const std::string&)>& isAcceptable = {},
                      const IsOwnOutput& isOwnOutput = {});

    /// Whether the last `claim` passed over a name because a file that is not this conversion's lies under it.
    bool lastClaimAvoidedAFile() const { return lastClaimAvoidedAFile_; }

private:
    bool leadsToSource(const std::string& fileName) const;

    /// Whether a file that this conversion may not use lies under the name, in any case.
    bool isOccupied(const std::string& fileName, const IsOwnOutput& isOwnOutput);

    std::string folder_;
    std::set<FileIdentity> sources_;
    std::unordered_set<std::string> taken_;
    std::optional<std::unordered_map<std::string, std::string>> present_;  ///< The folder's names, by `comparable`.
    bool lastClaimAvoidedAFile_ = false;
};

}  // namespace quorvel
