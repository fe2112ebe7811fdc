/*
 * Keeps the data behind the relink sheet, without any widget, and turns the links into the answer
 * for a caller. Candidates and links are both keyed by a missing file's index, so a selected index
 * leads to its candidates, and choosing one stores its path as the link. For the answer,
 * visitLinks() translates indexes back to names and sorts the links into those JSON can carry and
 * those it cannot, so that both functions built on it agree.
 */
#include "ui/relink_state.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "support/json.hpp"
#include "support/utf8.hpp"

namespace quorvel::ui {

void RelinkState::addSearchFolder(const std::string& folder) {
    if (std::ranges::find(searchFolders, folder) == searchFolders.end()) searchFolders.push_back(folder);
}

void RelinkState::removeSearchFolder(const std::string& folder) { std::erase(searchFolders, folder); }

void RelinkState::applySearchResult(std::map<int64_t, std::vector<PTXRelinkCandidate>> result) {
    candidates = std::move(result);
    for (const auto& [index, list] : candidates) {
        // Relies on the list being ranked best first. Links already present stay, even when the
        // new result lacks their path; a file the user unlinked counts as having none and is
        // linked again.
        if (!list.empty() && !links.contains(index)) links[index] = list.front().url;
    }
    isSearching = false;
}

void RelinkState::toggleCandidate(int64_t index, const PTXRelinkCandidate& candidate) {
    if (const auto found = links.find(index); found != links.end() && found->second == candidate.url) {
        links.erase(found);
    } else {
        links[index] = candidate.url;
    }
}

std::string RelinkState::statusText() const {
    return fmt::format("{} missing · {} linked", missing.size(), links.size());
}

const std::vector<PTXRelinkCandidate>& RelinkState::selectedCandidates() const {
    // Gives the function something lasting to return by reference when there is no list; a local
    // vector would be gone on return.
    static const std::vector<PTXRelinkCandidate> none;
    if (!selectedMissing) return none;
    const auto found = candidates.find(*selectedMissing);
    return found == candidates.end() ? none : found->second;
}

std::string RelinkState::emptyCandidatesText() const {
    if (!selectedMissing) return "Select a missing file above to see candidates.";
    if (const auto note = byNameNote()) return "No candidates found in current search areas. " + *note;
    return "No candidates found in current search areas.";
}

// Gives no note when the key is the name alone, when the file is a video, or when it has a file ID
// that is not empty. An ID that is present but empty counts as none.
std::optional<std::string> RelinkState::byNameNote() const {
    if (!selectedMissing || options.key == PTXLinkingOptions::Key::name) return std::nullopt;
    const auto file = std::ranges::find(missing, *selectedMissing, &PTXMissingFile::index);
    if (file == missing.end() || file->kind == PTXMissingFileKind::video || (file->fileID && !file->fileID->empty()))
        return std::nullopt;
    return "'" + file->name + "' has no file ID, so it is looked for by its name alone.";
}

namespace {

/// Each link of a missing file, by its name, and whether the answer carries it.
template <typename Visit>
void visitLinks(const std::vector<PTXMissingFile>& missing, const std::map<int64_t, std::string>& links,
                const Visit& visit) {
    std::map<int64_t, std::string> names;
    for (const PTXMissingFile& file : missing) names.emplace(file.index, file.name);
    for (const auto& [index, path] : links) {
        const auto found = names.find(index);
        // A link whose index belongs to no missing file has no name to be reported under, so it is
        // passed over.
        if (found == names.end()) continue;
        visit(found->second, path, isValidUTF8(found->second) && isValidUTF8(path));
    }
}

}  // namespace

std::string relinkAnswer(const std::vector<PTXMissingFile>& missing, const std::map<int64_t, std::string>& links) {
    Json answer = Json::object();
    visitLinks(missing, links, [&](const std::string& name, const std::string& path, bool carried) {
        if (carried) answer[name] = path;
    });
    // Written as the peers have always read it, with every slash escaped.
    std::string text;
    // Slashes occur in JSON only inside strings, so replacing them in the finished text keeps it
    // valid: /a/b becomes \/a\/b.
    for (const char c : answer.dump()) text += c == '/' ? std::string("\\/") : std::string(1, c);
    return text;
}

std::vector<std::string> linksTheAnswerCannotCarry(const std::vector<PTXMissingFile>& missing,
                                                   const std::map<int64_t, std::string>& links) {
    std::vector<std::string> lines;
    visitLinks(missing, links, [&](const std::string& name, const std::string& path, bool carried) {
        if (!carried) lines.push_back(name + ": " + path);
    });
    return lines;
}

}  // namespace quorvel::ui
