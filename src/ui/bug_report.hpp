#pragma once

#include <optional>
#include <string>
#include <vector>

// The prefilled mail of a bug report, and the facts that the window keeps ready for it.

namespace quorvel::ui {

/// What the mail tells of the loaded file and the last conversion. The window writes it; the mail reads it.
struct BugReportContext {
    struct Section {
        std::string sectionTitle;
        std::string header;
        std::vector<std::string> items;
        bool operator==(const Section&) const = default;
    };

    std::optional<std::string> inputPath;
    std::optional<std::string> outputPath;
    std::optional<std::string> direction;  ///< "PTX→RPP" or "RPP→PTX"
    std::optional<std::string> sessionSummary;
    std::optional<std::string> ptVersion;
    std::optional<std::string> fileLinkSummary;
    std::vector<std::string> anomalies;
    std::vector<Section> preflightSections;
    std::vector<std::string> missingFiles;
    std::optional<std::string> lastStatus;
    std::optional<std::string> lastError;
    std::optional<std::string> optionsSummary;

    /// The one context of the process; only the main thread touches it.
    static BugReportContext& shared();
};

/// "Linux 6.1.0" or the like: the system the program runs on.
std::string systemVersionString();

/// The machine's model name, or "?".
std::string hardwareModel();

/// The mail's text: a request to describe the problem, then the diagnostic block.
std::string composeBugReportBody(const BugReportContext& context, const std::string& version, const std::string& build);

/// "mailto:" the address, with the subject and the body as query items. Every character but letters, digits and
/// "-._~" is written as a percent escape, so a "+" arrives as a plus and a blank as a blank.
std::string bugReportMailLink(const BugReportContext& context, const std::string& address, const std::string& version,
                              const std::string& build);

}  // namespace quorvel::ui
