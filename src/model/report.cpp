/*
 * Gathers what a conversion has to tell the user and renders it as plain text. `addInfo` and
 * `addWarning` both go through `addEntry`, which makes names and message fit for one line, and
 * `listNames` then attaches further names to the latest entry. `renderText` prints the counts
 * first, then the entries in the groups of `entriesByCategory`, each worded by its `description`.
 * The free functions word messages about items that reach outside their files.
 */
#include "model/report.hpp"

#include <fmt/core.h>

#include <unordered_map>

#include "support/numbers.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "timing/clock.hpp"

namespace quorvel {
namespace {

using Entry = RPPPreflightReport::Entry;

std::string_view symbolOf(Entry::Severity severity) {
    switch (severity) {
        case Entry::Severity::info: return "ℹ";
        case Entry::Severity::warning: return "⚠";
        // An error leaves the switch for the return after it, which also gives every path a value.
        case Entry::Severity::error: break;
    }
    return "✗";
}

/// Gives `text` its control characters written out, as `shownName` writes them.
void showInPlace(std::string& text) {
    if (!showsAsItIs(text)) text = shownName(text);
}

}  // namespace

std::string startBeforeFileText(double seconds) {
    return fmt::format(
        "Item starts {:.3f}s before its file does — the clip starts that much into the item, where the "
        "file's first sample plays.",
        seconds);
}

std::string pastItsFileText(double seconds, std::string_view file, double fileSeconds) {
    return fmt::format("Item dropped — it starts {:.3f}s into '{}', which ends at {:.3f}s, so it plays silence",
                       seconds, file, fileSeconds);
}

std::string MediaFileCounts::text() const {
    return fmt::format("{} copied, {} converted, {} offline", copied, converted, offline);
}

// Parts that are absent leave no gap: category "Fades" on track "Gtr" with no clip or time gives
// "[Fades] track 'Gtr': " and the message. The fraction of a time is dropped, not rounded.
std::string Entry::description() const {
    std::string text = "[" + category + "]";
    if (track) text += " track '" + *track + "'";
    if (clip) text += " / clip '" + *clip + "'";
    if (time) text += " @ " + hoursMinutesSeconds(saturatingTruncate(*time));
    return text + ": " + message;
}

void RPPPreflightReport::addEntry(Entry::Severity severity, std::string category, Subject subject,
                                  std::string message) {
    // An entry is one line of the report, on the command line and in the window alike: the names it gives, which a
    // file may have given a line break, are kept as they are shown.
    std::optional<std::string> track = subject.trackText();
    // Both names are rewritten in place, so this has to come before they are moved into the entry;
    // an absent one stays absent.
    for (std::optional<std::string>* name : {&track, &subject.clip}) {
        if (*name) showInPlace(**name);
    }
    showInPlace(message);
    entries.push_back(
        {severity, std::move(category), std::move(track), std::move(subject.clip), subject.time, std::move(message)});
}

// Call this right after adding the entry that the names belong to: it replaces the names of the
// last one, and `entries` must not be empty.
void RPPPreflightReport::listNames(std::vector<std::string> names) {
    for (std::string& name : names) showInPlace(name);
    entries.back().names = std::move(names);
}

void RPPPreflightReport::addInfo(std::string category, Subject subject, std::string message) {
    addEntry(Entry::Severity::info, std::move(category), std::move(subject), std::move(message));
}

void RPPPreflightReport::addWarning(std::string category, Subject subject, std::string message) {
    addEntry(Entry::Severity::warning, std::move(category), std::move(subject), std::move(message));
}

// Groups stand in the order in which their categories first appear, and entries keep their order
// within them: categories A, B, A give a group of two and a group of one. The result points into
// `entries`, so adding an entry can leave it dangling.
std::vector<std::vector<const Entry*>> RPPPreflightReport::entriesByCategory() const {
    std::vector<std::vector<const Entry*>> groups;
    std::unordered_map<std::string_view, size_t> groupIndex;
    for (const Entry& entry : entries) {
        // The size before the new group is added is the index that the group will have.
        const auto [found, isNew] = groupIndex.try_emplace(entry.category, groups.size());
        if (isNew) groups.emplace_back();
        groups[found->second].push_back(&entry);
    }
    return groups;
}

std::string RPPPreflightReport::renderText() const {
    std::string text = "Preflight Report\n================\n";
    if (sessionSampleRate > 0) {
        text += fmt::format("  Session SR: {} Hz (from {})\n", sessionSampleRate,
                            sampleRateOrigin == SROrigin::files ? "files" : "RPP");
    }
    text += fmt::format("  Tracks: {}\n  Clips:  {}\n  Fades:  {}\n  Markers:{}\n  Buses:  {}\n  Sends:  {}\n",
                        trackCount, clipCount, fadeCount, markerCount, busCount, sendCount);
    if (entries.empty()) return text + "\nNo warnings — clean conversion.\n";

    text += fmt::format("\nWarnings ({}):\n", entries.size());
    // A group is made only for an entry that goes straight into it, so `front()` always has one to
    // read.
    for (const auto& group : entriesByCategory()) {
        // A heading counts the lines that it heads, as the window counts its entries.
        text += fmt::format("\n  {} — {} item{}:\n", group.front()->category, group.size(), pluralSuffix(group.size()));
        for (const Entry* entry : group) {
            text += fmt::format("    {} {}\n", symbolOf(entry->severity), entry->description());
        }
    }
    return text;
}

}  // namespace quorvel
