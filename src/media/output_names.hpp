#pragma once

#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.hpp"

namespace quorvel {

/// Hands out the names of the files that one conversion writes into one folder, so that none lands on another or on
/// a source. Names that differ only in case count as equal, as they do where the session will be opened. The same
/// calls in the same order give the same names, whatever an earlier conversion left in the folder.
class OutputNames {
public:
    explicit OutputNames(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }

    /// Keeps every name that leads to this file, by any link, from being handed out. Call it for each source first.
    void protect(const std::string& sourcePath);

    /// Keeps a name from being handed out, such as that of an offline file which would be linked by it.
    void reserve(std::string_view fileName);

    /// Takes the last component of `fileName`, else the first free name with "_2", "_3" ... before the extension.
    /// `isAcceptable` may turn down further names.
    std::string claim(std::string_view fileName, const std::function<bool(const std::string&)>& isAcceptable = {});

private:
    bool leadsToSource(const std::string& fileName) const;

    std::string folder_;
    std::set<FileIdentity> sources_;
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, int64_t> lastNumber_;
};

}  // namespace quorvel
