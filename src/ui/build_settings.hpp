#pragma once

#include <string>

// What the build was told: the version, and the addresses of the maker's services. An address left empty turns off
// whatever needs it.

namespace quorvel::ui {

struct BuildSettings {
    std::string version;      ///< "1.0.0"
    std::string buildNumber;  ///< May be empty.
    std::string updateServiceURL;
    std::string updateServiceKey;
    std::string feedbackURL;
    std::string changelogURL;
    std::string supportAddress;
};

const BuildSettings& buildSettings();

/// "v1.0.0 (57)", or "v1.0.0" when the build has no number.
std::string versionText();

}  // namespace quorvel::ui
