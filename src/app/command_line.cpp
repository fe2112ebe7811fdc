#include "app/command_line.hpp"

#include <csignal>
#include <variant>
#include <vector>

#include "app/commands.hpp"
#include "platform/module.hpp"
#include "rpp/read/plugin_registry.hpp"
#include "support/log.hpp"

namespace quorvel {
namespace {

using Handler = int (*)(Arguments);
/// One that also looks at the whole command line, for flags that may stand anywhere.
using LineHandler = int (*)(Arguments rest, Arguments line);

/// A command that needs Qt or gRPC is handed, with the whole command line, to the module that has them.
struct Module {
    std::string_view name;
};
constexpr Module window{"ui"};
constexpr Module remoteControl{"ptsl"};

struct Command {
    std::string_view flag;
    size_t argumentCount;  ///< With fewer behind it, the flag does not count.
    std::variant<Handler, LineHandler, Module> handler;
};

int listPlugins(Arguments) {
    logText(rpp::pluginListJson(rpp::installedPlugins()));
    return 0;
}

constexpr Command commands[] = {
    {"--relink", 1, window},
    {"--info", 1, printPTXStatsJSON},
    {"--preflight", 1, printPreflightJSON},
    {"--convert", 1, runConvertCommand},
    {"--export-zel", 2, runExportZel},
    {"--list-plugins", 0, listPlugins},
    {"--import-zel", 2, runImportZel},
    {"--gen-test", 2, runGenerateTestSession},
    {"--spot-build", 2, remoteControl},
    {"--spot-query", 0, remoteControl},
    {"--reverse-spot", 0, remoteControl},
    {"--ptsl-probe", 0, remoteControl},
    {"--ptsl-query", 0, remoteControl},
    {"--ptsl-import", 3, remoteControl},
    {"--sync-daemon", 0, remoteControl},
    {"--spot-preflight", 1, remoteControl},
    {"--spot", 1, remoteControl},
    {"--regen-clean-template", 0, regenerateCleanTemplate},
};

int dispatch(int argc, char** argv) {
    const std::vector<std::string> words(argv, argv + argc);
    for (const Command& command : commands) {
        const auto rest = Arguments(words).after(command.flag);
        if (!rest || rest->size() < command.argumentCount) continue;
        if (const auto* handler = std::get_if<Handler>(&command.handler)) return (*handler)(*rest);
        if (const auto* handler = std::get_if<LineHandler>(&command.handler))
            return (*handler)(*rest, Arguments(words));
        return runModule(std::get<Module>(command.handler).name, argc, argv);
    }
    return runModule(window.name, argc, argv);
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    // Beyond a limit on file sizes a write is to fail and be reported, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        logText("ERROR: Out of memory");
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
    }
    return 1;
}

}  // namespace quorvel
