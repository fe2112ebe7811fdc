#pragma once

#include <fmt/core.h>

#include <string>

namespace quorvel::test {

/// A REAPER item that plays `file` from `position` for `length` seconds.
inline std::string itemChunk(const std::string& file, double position, double length = 2) {
    return fmt::format("<ITEM\nPOSITION {}\nLENGTH {}\n<SOURCE WAVE\nFILE \"{}\"\n>\n>", position, length, file);
}

}  // namespace quorvel::test
