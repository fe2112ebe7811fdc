#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rpp::write {

/// The base64 lines of a fresh ReaSurroundPan with the speakers of "7.1" or "7.1.2", or for any other format of 5.1.
std::vector<std::string> surroundPannerState(std::string_view format, bool monoInput);

}  // namespace quorvel::rpp::write
