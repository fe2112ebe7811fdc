#include "ui/window_model/window_model.hpp"

#include <algorithm>

#include "convert/session_files.hpp"
#include "convert/to_pro_tools.hpp"
#include "preflight/file_scanner.hpp"
#include "rpp/map/session.hpp"
#include "support/paths.hpp"
#include "ui/window_model/foreseen_warnings.hpp"

namespace quorvel::ui {

// Relinking.

std::optional<PTXPreflightResult> WindowModel::relinkPreflight() const {
    if (!preflightResult) return std::nullopt;
    PTXPreflightResult sheet = *preflightResult;
    for (const PTXMissingFile& file : relinkedFiles) {
        sheet.resolved.erase(file.index);
        sheet.missing.push_back(file);
    }
    std::ranges::sort(sheet.missing, {}, &PTXMissingFile::index);
    return sheet;
}

std::map<int64_t, std::string> WindowModel::currentLinks() const {
    std::map<int64_t, std::string> links;
    if (!preflightResult) return links;
    for (const PTXMissingFile& file : relinkedFiles) {
        if (const auto found = preflightResult->resolved.find(file.index); found != preflightResult->resolved.end())
            links.emplace(file.index, found->second);
    }
    return links;
}

void WindowModel::applyRelinkResult(const std::map<int64_t, std::string>& links,
                                    const PTXPreflightResult& sheetPreflight) {
    std::map<int64_t, std::string> names;
    for (const PTXMissingFile& file : sheetPreflight.missing) names.emplace(file.index, file.name);
    PTXPreflightResult updated = sheetPreflight;
    for (const auto& [index, path] : links) {
        if (const auto found = names.find(index); found != names.end()) pathOverrides[found->second] = path;
        updated.resolved[index] = path;
    }
    // A file that was linked before and is no longer is missing again.
    relinkedFiles.clear();
    for (const PTXMissingFile& file : sheetPreflight.missing) {
        if (links.contains(file.index)) {
            relinkedFiles.push_back(file);
        } else {
            pathOverrides.erase(file.name);
        }
    }
    std::erase_if(updated.missing, [&](const PTXMissingFile& file) { return links.contains(file.index); });
    // A file that the user linked plays from there, wherever the session recorded it.
    std::erase_if(updated.takenFromOutside,
                  [&](const PTXOutsideFile& file) { return pathOverrides.contains(file.name); });
    // A relinked file is no longer offline, and may be one that the run has to convert or merge.
    const bool forProTools = isRPPInput();
    // The rate of a project that states none is its files', which the relinked ones now tell.
    int64_t sessionRate = forProTools && rppReport ? rppReport->sessionSampleRate : 0;
    if (forProTools && rppProject && inputPath) {
        try {
            RPPPreflightReport mapping;
            std::map<std::string, std::string> overrides = updated.foundElsewhere;
            for (const auto& [name, path] : pathOverrides) overrides[name] = path;
            // As the run maps it: each relinked file read where it now lies.
            rpp::read::RPPProject relinked = *rppProject;
            relinkTakes(relinked, overrides, folderOf(*inputPath));
            const ZelPooledSession session = rpp::map::makeSession(std::move(relinked), folderOf(*inputPath),
                                                                   settings.reaperToPTTrackData(), mapping);
            updated.sessionWarnings = foreseenProjectWarnings(session);
            if (mapping.sessionSampleRate > 0) sessionRate = mapping.sessionSampleRate;
        } catch (const std::exception&) {
            // The project mapped when it was loaded; the run tells of what fails now.
        }
    }
    updated.fileReport = PreflightFileScanner::scan(
        cachedSession ? pathsThatClipsPlay(updated, *cachedSession) : updated.resolvedPaths(), forProTools,
        sessionRate);
    if (cachedSession) {
        const auto routingMode = settings.integer("routingMode") == 1 ? rpp::write::RoutingMode::sendReceive
                                                                      : rpp::write::RoutingMode::direct;
        updated.sessionWarnings = foreseenSessionWarnings(*cachedSession, cachedLeftBehind, updated,
                                                          settings.ptToReaperTrackData(), routingMode);
    }
    preflightResult = std::move(updated);
    ++preflightVersion;
    notify();
}

}  // namespace quorvel::ui
