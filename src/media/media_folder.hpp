#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "media/output_names.hpp"
#include "model/session_spec.hpp"

namespace quorvel {

/// A folder beside a converted session that media are written into, and the name that the session knows it by. No
/// name that it hands out leads to a source, or to another file that it named.
class MediaFolder {
public:
    /// The folder `name` in `outputDirectory`.
    MediaFolder(std::string_view outputDirectory, std::string name);

    /// The same for a Pro Tools session, where no name that it hands out leads to a file of the pool.
    MediaFolder(std::string_view outputDirectory, std::string name, const PTXSessionSpec& spec);

    const std::string& path() const { return names.folder(); }

    /// Where a file in the folder lies, and how the session names it. Only the last component of the name counts.
    std::string diskPath(std::string_view fileName) const;
    std::string relativePath(std::string_view fileName) const;

    /// Whether the file lies directly in this folder, by whatever route its path leads there.
    bool holds(const std::string& filePath);

    /// Whether a path as the session has it already starts with the folder's name.
    bool holdsByName(std::string_view relativePath) const;

    /// Creates the folder; throws `FileError`.
    void create();

    /// Creates the folder. When that fails, returns the sentence that says so, without its full stop.
    std::optional<std::string> tryCreate();

    /// The path for a file whose pool entry keeps its name. A file already there is used, as it is, only where
    /// `isOwnOutput` says that it holds what this conversion would write; any other keeps its name and its content, and
    /// the new one takes a name beside it. A copy gives the name of the file that it copies, `ownName`, so that a copy
    /// named otherwise is named.
    std::string claimPath(std::string_view fileName, const OutputNames::IsOwnOutput& isOwnOutput = {},
                          std::string_view ownName = {});

    /// The path for a file whose pool entry will be named after it, so that no other entry may have that name.
    std::string claimPathAndPoolName(std::string_view fileName, const OutputNames::IsOwnOutput& isOwnOutput = {});

    /// The name for a copy of a source, which is its own if it already lies here, or the copy's if it still is one.
    std::string claimForCopy(std::string_view fileName, const std::string& source);

    /// A name that was not given, and the one that a file took beside it instead.
    struct NameTakenBeside {
        std::string wanted;
        std::string given;
        /// The name itself cannot be written, where another session's file does not lie under it.
        bool isUnwritable = false;
        /// Of a copy named otherwise than the file that it copies, for no such reason: that file's name. The name
        /// that it wanted may be another copy's of the same run.
        std::string own = {};
    };

    /// The names that were passed over, in the order of the claims, because another session's file lies there, or
    /// because no session or project could hold them, or no file system (`writableFileName`), and the copies named
    /// otherwise than their files. Each is logged as it is passed over, unless its report is to tell them.
    const std::vector<NameTakenBeside>& namesTakenBeside() const { return namesTakenBeside_; }
    void leaveNamesTakenBesideToTheReport() { logsNamesTakenBeside_ = false; }

    /// The sentence that a report gives to a name taken beside another file.
    std::string describe(const NameTakenBeside& name) const;

    OutputNames names;

private:
    std::string noteClaim(std::string_view fileName, std::string given, std::string_view ownName);

    std::string name_;
    std::vector<NameTakenBeside> namesTakenBeside_;
    bool logsNamesTakenBeside_ = true;
    std::unordered_set<std::string> poolNames_;
    std::unordered_map<std::string, bool> isThisFolder_;  ///< By path; most files of a pool share a few folders.
    bool isReady_ = false;
};

/// Whether the file lies directly in the folder: by the text of the two paths, or by where they lead.
bool liesInFolder(const std::string& filePath, const std::string& folder);

}  // namespace quorvel
