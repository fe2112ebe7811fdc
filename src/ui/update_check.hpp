#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Asks the maker's configuration service for the latest published version.

namespace quorvel::ui {

/// The record that the service publishes.
struct VersionInfo {
    std::string version;
    std::optional<std::string> downloadURL;
    bool operator==(const VersionInfo&) const = default;
};

/// The "value" of the first row of a reply, when the reply is a JSON array of such rows; else empty.
std::optional<VersionInfo> parseVersionReply(const std::string& body);

/// Orders versions by their texts, with runs of digits compared as numbers: 1.10 comes after 1.9. Returns <0, 0, >0.
int compareVersions(const std::string& a, const std::string& b);

/// Whether a download address may be handed to the system: http and https only.
bool isWebAddress(const std::string& address);

/// The most of an answer that a check reads: a version record takes a few hundred bytes, and an answer that runs on
/// past this is given up rather than held.
constexpr int64_t largestUpdateAnswer = 64 * 1024;

/// How a check ended.
struct UpdateOutcome {
    enum class Kind { failed, upToDate, available };
    Kind kind = Kind::failed;
    std::string latest;
    std::string current;
    std::optional<std::string> downloadURL;
    std::string failure;  ///< Why a failed check found no version: no answer, an error, or one that does not read.
};

/// The alert's title and text for an outcome; an empty title means none is shown. A silent check tells only of a newer
/// version, any other check of every outcome.
struct UpdateAlert {
    std::string title;
    std::string text;
};
UpdateAlert updateAlert(const UpdateOutcome& outcome, bool silent);

/// Sends one request and calls `done` on the main thread, once. Without a service address the check fails at once; an
/// HTTP error, an answer longer than `largestUpdateAnswer` and one that holds no version record fail too.
void checkForUpdates(const std::string& serviceURL, const std::string& serviceKey, const std::string& currentVersion,
                     std::function<void(UpdateOutcome)> done);

}  // namespace quorvel::ui
