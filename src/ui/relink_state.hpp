#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "preflight/relinker.hpp"

// What the relink sheet holds while the user looks for missing media. The sheet stores nothing between showings.

namespace quorvel::ui {

struct RelinkState {
    std::vector<PTXMissingFile> missing;
    std::optional<int64_t> selectedMissing;
    std::vector<std::string> searchFolders;
    PTXLinkingOptions options{PTXLinkingOptions::Key::nameAndID, true, true};
    std::map<int64_t, std::vector<PTXRelinkCandidate>> candidates;
    std::map<int64_t, std::string> links;  ///< The file chosen for each missing file, by its index.
    bool isSearching = false;

    /// Adds a folder at the end, unless it is listed already.
    void addSearchFolder(const std::string& folder);
    void removeSearchFolder(const std::string& folder);

    /// Takes a search's result whole, and links each file that has no link yet to its best candidate.
    void applySearchResult(std::map<int64_t, std::vector<PTXRelinkCandidate>> result);

    /// Unlinks the candidate when it is the chosen one, else chooses it.
    void toggleCandidate(int64_t index, const PTXRelinkCandidate& candidate);

    bool canSearch() const { return !searchFolders.empty() && !isSearching; }
    bool canCommit() const { return !links.empty(); }

    /// "12 missing · 3 linked"
    std::string statusText() const;
    /// The candidates of the selected file; empty when there are none.
    const std::vector<PTXRelinkCandidate>& selectedCandidates() const;
    /// What the candidates area says when it lists none.
    std::string emptyCandidatesText() const;
    /// That the selected file is looked for by its name alone, since it has no file ID that the key asks for.
    std::optional<std::string> byNameNote() const;
};

/// The answer of the relink-only window: each linked missing file's name with the chosen path, as one compact JSON
/// object; "{}" when there is nothing to say. A link that JSON cannot carry is left out of it.
std::string relinkAnswer(const std::vector<PTXMissingFile>& missing, const std::map<int64_t, std::string>& links);

/// The links that the answer cannot carry, as "name: path": those whose name or path is no UTF-8 text, as a folder's
/// name that another system wrote may be.
std::vector<std::string> linksTheAnswerCannotCarry(const std::vector<PTXMissingFile>& missing,
                                                   const std::map<int64_t, std::string>& links);

}  // namespace quorvel::ui
