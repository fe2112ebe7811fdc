#include "app/command_line.hpp"

#include <fmt/core.h>

#include <csignal>
#include <optional>
#include <variant>
#include <vector>

#include "app/commands.hpp"
#include "platform/module.hpp"
#include "platform/process.hpp"
#include "platform/run_files.hpp"
#include "rpp/read/plugin_registry.hpp"
#include "support/left_to_exit.hpp"
#include "support/log.hpp"

namespace quorvel {
namespace {

using Handler = int (*)(Arguments);
/// One that also looks at the whole command line, for flags that may stand anywhere.
using LineHandler = int (*)(Arguments rest, Arguments line);

/// A command that needs Qt or gRPC is handed, with the whole command line, to the module that has them.
struct Module {
    std::string_view name;
    bool setsStopLine = false;  ///< The command's output ends with its own line also when a stop ends it.
};
constexpr Module window{"ui"};
constexpr Module remoteControl{"ptsl"};
constexpr Module remoteControlWithItsLine{"ptsl", true};

struct Command {
    std::string_view flag;
    size_t argumentCount;  ///< With fewer behind it, the flag does not count.
    std::variant<Handler, LineHandler, Module> handler;
    std::string_view operands;  ///< How its usage line spells what follows the flag.
    std::string_view purpose;   ///< What the list of commands says it does.
};

int listPlugins(Arguments) {
    logText(rpp::read::pluginListJson(rpp::read::installedPlugins()));
    return 0;
}

constexpr Command commands[] = {
    {"--relink", 1, window, "<session.ptx>", "Opens the window to relink the session's media"},
    {"--info", 1, printPTXStatsJSON, "<session.ptx>", "Prints what the session holds, as one line of JSON"},
    {"--preflight", 1, printPreflightJSON, "<session.ptx> [<audio folder>]",
     "Prints which of its files are found, as one line of JSON"},
    {"--convert", 1, runConvertCommand, "<input> <output> [flags]",
     "Converts .ptx to .rpp, .rpp to .ptx, or .drp to .rpp"},
    {"--export-zel", 2, runExportZel, "<in.ptx|in.rpp> <out.zel> [--audioDir <path>]",
     "Writes a session or project as an interchange file"},
    {"--list-plugins", 0, listPlugins, "", "Prints REAPER's installed plug-ins as JSON"},
    {"--import-zel", 2, runImportZel, "<in.zel> <out.rpp|out.ptx> [--audioDir <path>] [--no-standalone] [--copyVideo]",
     "Writes an interchange file as a project or session"},
    {"--gen-test", 2, runGenerateTestSession, "<name> <out.ptx> [--debug-dump-spec]", "Writes a named test session"},
    {"--spot-build", 2, remoteControl, "<input.json> <out.ptx>", "Writes the session of a spot, without Pro Tools"},
    {"--spot-query", 0, remoteControl, "", "Asks the running Pro Tools about its session"},
    {"--reverse-spot", 0, remoteControl,
     "[--at-cursor <seconds>] [--media copy --project-dir <folder>] [--options <json>]",
     "Turns the selection in Pro Tools into a REAPER project"},
    {"--ptsl-probe", 0, remoteControl, "", "Checks the connection to Pro Tools"},
    {"--ptsl-query", 0, remoteControl, "", "Prints the running Pro Tools' session as JSON"},
    {"--ptsl-import", 3, remoteControlWithItsLine,
     "<session> <preset> <start timecode> [<media mode>] [<clip gain>] [<volume automation>]",
     "Imports session data into the running Pro Tools"},
    {"--sync-daemon", 0, remoteControlWithItsLine, "", "Serves requests for Pro Tools read from standard input"},
    {"--spot-preflight", 1, remoteControl, "<request.json>", "Prints what a spot of the request would do"},
    {"--spot", 1, remoteControlWithItsLine, "<request.json>", "Spots the request's items into the running Pro Tools"},
    {"--regen-clean-template", 0, regenerateCleanTemplate, "", "Prints the empty session as base64 text"},
};

std::string usageLine(const Command& command) {
    return fmt::format("{}{}{}", command.flag, command.operands.empty() ? "" : " ", command.operands);
}

/// The list of commands. With none, the program opens its window.
void printHelp() {
    std::string text = "Usage: Quorvel [<command> <operands>]\n\nWith no command, the window opens.\n\nCommands:\n";
    for (const Command& command : commands)
        text += fmt::format("  {}\n      {}\n", usageLine(command), command.purpose);
    text += "  --help, -h\n      Prints this list\n  --version\n      Prints the version";
    logText(fmt::format("{}\n\n--convert <input> <output> [flags]\n\n{}", text, convertFlagsText()));
}

/// The first word that is spelled as a long flag. Once no command has run, none means anything to the window; single
/// dashes are left to it, as its toolkit takes options of its own.
std::optional<std::string> firstFlag(const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].starts_with("--")) return words[i];
    }
    return std::nullopt;
}

/// The command that the words ask for, with its operands: the first of the table whose flag has them all behind it.
std::optional<std::pair<const Command*, Arguments>> findCommand(const std::vector<std::string>& words) {
    for (const Command& command : commands) {
        const auto rest = Arguments(words).after(command.flag);
        if (rest && rest->size() >= command.argumentCount) return std::pair(&command, *rest);
    }
    return std::nullopt;
}

int dispatch(int argc, char** argv) {
    const std::vector<std::string> words(argv, argv + argc);
    if (const auto found = findCommand(words)) {
        const auto& [command, rest] = *found;
        // A command of this executable ends the process once it has run; a module's may run on, as the window does.
        if (!std::holds_alternative<Module>(command->handler)) leaveModelsToExit();
        if (const auto* handler = std::get_if<Handler>(&command->handler)) return (*handler)(rest);
        if (const auto* handler = std::get_if<LineHandler>(&command->handler))
            return (*handler)(rest, Arguments(words));
        return runModule(std::get<Module>(command->handler).name, argc, argv);
    }
    // No command ran. One asked for without all its operands, or a request for help, is not met by a window.
    const Arguments line(words);
    if (line.has("--help") || line.has("-h")) {
        printHelp();
        return 0;
    }
    if (line.has("--version")) {
        logLine("Quorvel {}", QUORVEL_VERSION);
        return 0;
    }
    for (const Command& command : commands) {
        if (!line.has(command.flag)) continue;
        if (command.flag == "--convert") return runConvertCommand(Arguments(std::span<const std::string>()));
        logLine("Usage: Quorvel {}", usageLine(command));
        return 1;
    }
    // A slip of the hand is not to open the window, where the user would wait for the command to run.
    if (const auto flag = firstFlag(words)) {
        printHelp();
        logLine("ERROR: No command is named \"{}\"", *flag);
        return 1;
    }
    return runModule(window.name, argc, argv);
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    holdClosedStandardStreams();
    // Beyond a limit on file sizes a write is to fail and be reported, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // A command that ends with its own line also when it is stopped sets that line only once its module has loaded; a
    // stop until then waits for it.
    const std::vector<std::string> words(argv, argv + argc);
    if (const auto found = findCommand(words)) {
        const auto* module = std::get_if<Module>(&found->first->handler);
        if (module && module->setsStopLine) awaitStopLine();
    }
    removeRunFilesOnStop();
    int status = 1;
    try {
        status = dispatch(argc, argv);
    } catch (const std::bad_alloc&) {
        logText("ERROR: Out of memory");
    } catch (const std::exception& error) {
        logLine("ERROR: {}", error.what());
    }
    // Every command answers on standard output, and a caller that reads the answer takes a status of 0 to say that
    // it is all there: one that was lost, or cut off, is a failure, whatever the command did besides.
    if (const auto fault = standardOutputFault()) {
        logToStandardError(fmt::format(
            "ERROR: Standard output did not take what the command printed ({}), so its report is lost; any file it "
            "wrote is kept",
            *fault));
        status = status == 0 ? 1 : status;
    }
    endRunUnlessStopped();
    return status;
}

}  // namespace quorvel
