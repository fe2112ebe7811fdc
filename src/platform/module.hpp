#pragma once

#include <string_view>

/// The one function that a loadable module exports. It gets the process's arguments and returns its exit status.
extern "C" __attribute__((visibility("default"))) int quorvelModuleMain(int argc, char** argv);

namespace quorvel {

/// Loads the module "quorvel-<name>.so" from beside the executable, or from where it is installed, and runs it.
/// Throws `Error` when it cannot be loaded.
int runModule(std::string_view name, int argc, char** argv);

}  // namespace quorvel
