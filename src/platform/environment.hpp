#pragma once

#include <optional>
#include <string>

namespace quorvel {

/// The variable's value; empty when it is not set. The README lists every variable that the program reads: keep that
/// list whole when adding one.
std::optional<std::string> environmentVariable(const char* name);

std::string currentDirectory();
std::string homeDirectory();

/// The folder of the running program.
std::string executableDirectory();

/// `$XDG_CONFIG_HOME`, else ~/.config.
std::string configDirectory();

/// `$TMPDIR`, else /tmp.
std::string temporaryDirectory();

}  // namespace quorvel
