#include <fmt/core.h>

#include <iostream>
#include <optional>
#include <vector>

#include "platform/module.hpp"
#include "platform/run_files.hpp"
#include "ptsl/client/connection.hpp"
#include "ptsl/client/tools.hpp"
#include "ptsl/spot/private_folder.hpp"
#include "ptsl/spot/spot.hpp"
#include "ptsl/spot/sync_daemon.hpp"
#include "support/arguments.hpp"
#include "support/log.hpp"

namespace quorvel::ptsl {
namespace {

/// `--ptsl-import`, in its turn with spots: its import lands where a spot imports and moves from, and a spot's move
/// would take its material, or its import that of a spot.
void importInTurn(const std::vector<std::string>& arguments) {
    setStopLine(client::importStopLine);
    std::optional<FolderTurn> turn;
    try {
        turn.emplace(spot::SpotMode::privateTemporaryFolder(),
                     [] { logToStandardError("--ptsl-import waits for a spot to end"); });
    } catch (const std::exception& error) {
        client::printImportLine(
            client::failureLine(fmt::format("--ptsl-import: {} — sessionDataImport not sent", error.what())));
        return;
    }
    client::runPTSLImportCommand(arguments);
}

/// The commands of this module in the order of the command table, with what follows each flag.
int run(const std::vector<std::string>& words) {
    // The module keeps its own note of the files and children of its run, so it takes the stop signals itself.
    removeRunFilesOnStop();
    const Arguments all(words);
    const auto rest = [&](std::string_view flag, size_t count) -> std::optional<std::vector<std::string>> {
        const auto after = all.after(flag);
        if (!after || after->size() < count) return std::nullopt;
        std::vector<std::string> values;
        for (size_t i = 0; i < after->size(); ++i) values.push_back((*after)[i]);
        return values;
    };

    if (const auto paths = rest("--spot-build", 2)) {
        spot::SpotMode::spotBuild((*paths)[0], (*paths)[1]);
    } else if (rest("--spot-query", 0)) {
        spot::SpotMode::spotQuery();
    } else if (rest("--reverse-spot", 0)) {
        spot::SpotMode::reverseSpot(words);
    } else if (rest("--ptsl-probe", 0)) {
        client::runPTSLProbe();
    } else if (rest("--ptsl-query", 0)) {
        client::runPTSLQueryCommand();
    } else if (const auto arguments = rest("--ptsl-import", 3)) {
        importInTurn(*arguments);
    } else if (rest("--sync-daemon", 0)) {
        spot::syncDaemon(std::cin);
    } else if (const auto path = rest("--spot-preflight", 1)) {
        spot::SpotMode::spotPreflight(path->front());
    } else if (const auto request = rest("--spot", 1)) {
        spot::SpotMode::spot(request->front());
    } else {
        logText("ERROR: No command of the remote-control module was given");
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace quorvel::ptsl

int quorvelModuleMain(int argc, char** argv) {
    try {
        return quorvel::ptsl::run(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        quorvel::logLine("ERROR: {}", error.what());
    }
    return 1;
}
