/*
 * Gathers the values that the build passes in as macros into one constant object, made at the
 * first call, and writes the version line from it.
 */
#include "ui/build_settings.hpp"

namespace quorvel::ui {

const BuildSettings& buildSettings() {
    static const BuildSettings settings{
        QUORVEL_VERSION,      QUORVEL_BUILD_NUMBER,  QUORVEL_UPDATE_SERVICE_URL, QUORVEL_UPDATE_SERVICE_KEY,
        QUORVEL_FEEDBACK_URL, QUORVEL_CHANGELOG_URL, QUORVEL_SUPPORT_ADDRESS};
    return settings;
}

std::string versionText() {
    const BuildSettings& build = buildSettings();
    if (build.version.empty()) return "Version not set in this build";
    std::string text = "v" + build.version;
    // Without a build number the brackets go too.
    if (!build.buildNumber.empty()) text += " (" + build.buildNumber + ")";
    return text;
}

}  // namespace quorvel::ui
