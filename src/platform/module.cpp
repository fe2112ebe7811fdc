/*
 * Finds a shared library by name, loads it and hands it the process's arguments.
 */
#include "platform/module.hpp"

#include <dlfcn.h>
#include <fmt/core.h>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "support/paths.hpp"

namespace quorvel {
namespace {

// Only the place beside the executable is checked. The other path is returned untested, and a
// missing file there shows up as a loading error.
std::string modulePath(std::string_view name) {
    const std::string folder = executableDirectory();
    const std::string fileName = fmt::format("quorvel-{}.so", name);
    const std::string beside = joinPath(folder, fileName);
    return isRegularFile(beside) ? beside : joinPath(joinPath(folder, QUORVEL_MODULE_DIR), fileName);
}

}  // namespace

int runModule(std::string_view name, int argc, char** argv) {
    // Never unloaded: Qt and gRPC keep threads and exit handlers until the process ends.
    void* module = ::dlopen(modulePath(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    void* entry = module ? ::dlsym(module, "quorvelModuleMain") : nullptr;
    // One test covers a library that did not load and one without the entry point.
    if (!entry) throw Error(fmt::format("Cannot load the {} module: {}", name, ::dlerror()));
    return reinterpret_cast<decltype(&quorvelModuleMain)>(entry)(argc, argv);
}

}  // namespace quorvel
