#include "ui/relink_state.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "support/json.hpp"

namespace quorvel::ui {

void RelinkState::addSearchFolder(const std::string& folder) {
    if (std::ranges::find(searchFolders, folder) == searchFolders.end()) searchFolders.push_back(folder);
}

void RelinkState::removeSearchFolder(const std::string& folder) { std::erase(searchFolders, folder); }

void RelinkState::applySearchResult(std::map<int64_t, std::vector<PTXRelinkCandidate>> result) {
    candidates = std::move(result);
    for (const auto& [index, list] : candidates) {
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

std::optional<std::string> RelinkState::byNameNote() const {
    if (!selectedMissing || options.key == PTXLinkingOptions::Key::name) return std::nullopt;
    const auto file = std::ranges::find(missing, *selectedMissing, &PTXMissingFile::index);
    if (file == missing.end() || file->kind == PTXMissingFileKind::video || (file->fileID && !file->fileID->empty()))
        return std::nullopt;
    return "'" + file->name + "' has no file ID, so it is looked for by its name alone.";
}

std::string relinkAnswer(const std::vector<PTXMissingFile>& missing, const std::map<int64_t, std::string>& links) {
    std::map<int64_t, std::string> names;
    for (const PTXMissingFile& file : missing) names.emplace(file.index, file.name);
    Json answer = Json::object();
    for (const auto& [index, path] : links) {
        if (const auto found = names.find(index); found != names.end()) answer[found->second] = path;
    }
    try {
        // Written as the peers have always read it, with every slash escaped.
        std::string text;
        for (const char c : answer.dump()) text += c == '/' ? std::string("\\/") : std::string(1, c);
        return text;
    } catch (const std::exception&) {
        return "{}";  // A name that is not UTF-8 cannot be written.
    }
}

}  // namespace quorvel::ui
