#include "ui/build_settings.hpp"

namespace quorvel::ui {

const BuildSettings& buildSettings() {
    static const BuildSettings settings{
        QUORVEL_VERSION,      QUORVEL_BUILD_NUMBER,  QUORVEL_UPDATE_SERVICE_URL, QUORVEL_UPDATE_SERVICE_KEY,
        QUORVEL_FEEDBACK_URL, QUORVEL_CHANGELOG_URL, QUORVEL_SUPPORT_ADDRESS};
    return settings;
}

std::string versionText() {
    const auto known = [](const std::string& text) { return text.empty() ? std::string("?") : text; };
    return "v" + known(buildSettings().version) + " (" + known(buildSettings().buildNumber) + ")";
}

}  // namespace quorvel::ui
