#include "ui/bug_report.hpp"

#include <fmt/core.h>
#include <sys/utsname.h>

#include <cctype>
#include <map>

#include "platform/files.hpp"
#include "support/text.hpp"

namespace quorvel::ui {

BugReportContext& BugReportContext::shared() {
    static BugReportContext context;
    return context;
}

std::string systemVersionString() {
    utsname name{};
    if (uname(&name) != 0) return "?";
    return fmt::format("{} {}", name.sysname, name.release);
}

std::string hardwareModel() {
    for (const char* path : {"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"}) {
        try {
            std::string model = readTextFile(path);
            if (const size_t end = model.find_first_of(std::string_view("\n\0", 2)); end != std::string::npos)
                model.resize(end);
            if (!model.empty()) return model;
        } catch (const Error&) {
        }
    }
    return "?";
}

std::string composeBugReportBody(const BugReportContext& context, const std::string& version,
                                 const std::string& build) {
    std::string rule;
    for (int i = 0; i < 40; ++i) rule += "—";
    std::vector<std::string> lines{"Please describe what went wrong:",
                                   "",
                                   "(write here)",
                                   "",
                                   "If possible, attach:",
                                   "  • the .ptx and/or .rpp file from below",
                                   "  • a screenshot of the converter window",
                                   "  • the converted output (if any)",
                                   "",
                                   rule,
                                   "Diagnostic information (auto-filled, do not edit)",
                                   rule,
                                   "",
                                   "App:        Quorvel " + version + " (build " + build + ") — Direct",
                                   "System:     " + systemVersionString(),
                                   "Hardware:   " + hardwareModel()};
    const auto optionalLine = [&](std::string_view label, const std::optional<std::string>& value) {
        if (value) lines.push_back(std::string(label) + *value);
    };
    optionalLine("Direction:  ", context.direction);
    optionalLine("Input:      ", context.inputPath);
    optionalLine("Output:     ", context.outputPath);
    optionalLine("Session:    ", context.sessionSummary);
    optionalLine("PT version: ", context.ptVersion);
    optionalLine("Files:      ", context.fileLinkSummary);

    if (!context.anomalies.empty()) {
        lines.emplace_back("Mapping anomalies:");
        for (const std::string& anomaly : context.anomalies) lines.push_back("  • " + anomaly);
    }

    // Sections with one title go together, under the title's first place.
    std::vector<std::string> titles;
    std::map<std::string, std::vector<const BugReportContext::Section*>> byTitle;
    for (const auto& section : context.preflightSections) {
        auto& group = byTitle[section.sectionTitle];
        if (group.empty()) titles.push_back(section.sectionTitle);
        group.push_back(&section);
    }
    for (const std::string& title : titles) {
        lines.emplace_back("");
        lines.push_back(title + ":");
        for (const auto* section : byTitle[title]) {
            lines.push_back("  • " + section->header);
            for (const std::string& item : section->items) lines.push_back("      " + item);
        }
    }

    if (!context.missingFiles.empty()) {
        constexpr size_t listed = 50;
        lines.emplace_back("");
        lines.push_back(fmt::format("Missing files ({}):", context.missingFiles.size()));
        for (size_t i = 0; i < std::min(listed, context.missingFiles.size()); ++i)
            lines.push_back("  • " + context.missingFiles[i]);
        if (context.missingFiles.size() > listed)
            lines.push_back(fmt::format("  … (+{} more)", context.missingFiles.size() - listed));
    }
    if (context.optionsSummary) {
        lines.emplace_back("");
        lines.push_back("Options:    " + *context.optionsSummary);
    }
    optionalLine("Last status: ", context.lastStatus);
    optionalLine("Last error:  ", context.lastError);
    return joined(lines, "\n");
}

namespace {

std::string percentEncoded(std::string_view text, std::string_view alsoAllowed = "") {
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~' ||
            alsoAllowed.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += fmt::format("%{:02X}", byte);
        }
    }
    return encoded;
}

}  // namespace

std::string bugReportMailLink(const BugReportContext& context, const std::string& address, const std::string& version,
                              const std::string& build) {
    const std::string subject =
        context.direction ? "[Bug Report] " + *context.direction + " Converter " + version + " (build " + build + ")"
                          : "[Bug Report] Quorvel " + version + " (build " + build + ")";
    return "mailto:" + percentEncoded(address, "@") + "?subject=" + percentEncoded(subject) +
           "&body=" + percentEncoded(composeBugReportBody(context, version, build));
}

}  // namespace quorvel::ui
