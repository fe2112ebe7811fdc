#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/session_spec.hpp"

namespace quorvel::devtools {

/// A named test session, made by a builder that is given the path of the session it is for.
struct Fixture {
    std::string_view name;
    PTXSessionSpec (*build)(const std::string& outputPath);
};

/// Every fixture, in the order in which names are looked up.
std::span<const Fixture> fixtureTable();

/// The first fixture of exactly this name.
const Fixture* findFixture(std::string_view name);

}  // namespace quorvel::devtools
