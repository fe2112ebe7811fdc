#pragma once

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

/// How a check ended.
struct UpdateOutcome {
    enum class Kind { failed, unreadable, upToDate, available };
    Kind kind = Kind::failed;
    std::string latest;
    std::string current;
    std::optional<std::string> downloadURL;
};

/// The alert's title and text for an outcome; an empty title means none is shown.
struct UpdateAlert {
    std::string title;
    std::string text;
};
UpdateAlert updateAlert(const UpdateOutcome& outcome, bool silent);

/// Sends one request and calls `done` on the main thread. Without a service address the check fails at once.
void checkForUpdates(const std::string& serviceURL, const std::string& serviceKey, const std::string& currentVersion,
                     std::function<void(UpdateOutcome)> done);

}  // namespace quorvel::ui
