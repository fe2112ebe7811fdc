/*
 * Runs two Python tools as child processes and turns what they print into fault lines or JSON for
 * tests to compare. Tests call haveOutsideReaders first, because the functions that run the tools
 * dereference the python3 path that findExecutable yields. ptxInspectFaults hands a failed run
 * back as text in its result, whereas outsideFacts records it as a failure of the current test.
 */
#include "testing/outside_readers.hpp"

#include <gtest/gtest.h>

#include <iostream>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/paths.hpp"
#include "support/text.hpp"
#include "testing/environment.hpp"

namespace quorvel::test {

std::string outsideToolPath(std::string_view name) {
    const std::string root = environmentVariable("QUORVEL_TOOLS").value_or(sourcePath("../shared/tools"));
    return absolutePath(joinPath(root, name));
}

bool haveOutsideReaders() {
    // The static initializer runs once per process, so a later change of QUORVEL_TOOLS does not
    // alter the answer, though outsideToolPath would follow it.
    static const bool present = [] {
        const bool found = findExecutable("python3") && isRegularFile(outsideToolPath("ptx-inspect")) &&
                           isRegularFile(outsideToolPath("ptx-facts"));
        // A check that is left out says so once, also where a test goes on without it.
        if (!found) std::cerr << missingOutsideReaders() << "\n";
        return found;
    }();
    return present;
}

std::string missingOutsideReaders() {
    return "no ptx-inspect and ptx-facts under " + outsideToolPath("") +
           " that python3 can run; set QUORVEL_TOOLS: the checks against them are skipped";
}

std::vector<std::string> ptxInspectFaults(const std::vector<std::string>& sessions) {
    std::vector<std::string> arguments{*findExecutable("python3"), outsideToolPath("ptx-inspect"), "check"};
    arguments.insert(arguments.end(), sessions.begin(), sessions.end());
    const auto result = runProcess(arguments);
    std::vector<std::string> faults;
    const std::string text = result.output + result.errors;  // the lines point into it
    for (const auto& line : splitLines(text)) {
        // Anything but the closing verdict counts as a fault, including whatever the tool left in
        // `result.errors`.
        if (!line.empty() && !line.ends_with(" are sound")) faults.emplace_back(line);
    }
    // Without this, a run that failed silently would look like one that found no faults.
    if (!result.succeeded() && faults.empty())
        faults.push_back("ptx-inspect ended with status " + std::to_string(result.status));
    return faults;
}

std::vector<std::string> ptxInspectFaults(const std::string& session) {
    return ptxInspectFaults(std::vector<std::string>{session});
}

// Matches fragments of the tool's wording, so a reworded message there stops being recognized
// here.
bool isKnownElsewhere(std::string_view fault) {
    return fault.find("belong to no block") != std::string_view::npos ||
           fault.find("points into strip") != std::string_view::npos ||
           fault.find("count the tracks as") != std::string_view::npos;
}

Json outsideFacts(const std::string& session) {
    const auto result = runProcess({*findExecutable("python3"), outsideToolPath("ptx-facts"), session});
    if (!result.succeeded()) {
        // ADD_FAILURE does not end the test: the caller goes on with a JSON null and has to cope
        // with it.
        ADD_FAILURE() << "ptx-facts cannot read " << session << ": " << result.errors;
        return nullptr;
    }
    try {
        return parseJson(result.output);
    } catch (const JsonError& error) {
        ADD_FAILURE() << "ptx-facts gave no JSON for " << session << ": " << error.what();
        return nullptr;
    }
}

std::optional<double> firstValue(const Json& lane) {
    constexpr double silentDecibels = -144;
    // A null lane also ends here, since it is no array.
    if (!lane.is_array() || lane.empty()) return std::nullopt;
    const Json& value = lane.front().at(1);
    // Any string counts as silence: [[0, "-inf"], [480, -6.0]] gives -144, and a first point of
    // [0, -6.0] gives -6.
    return value.is_string() ? silentDecibels : value.get<double>();
}

}  // namespace quorvel::test
