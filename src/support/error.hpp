#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

/// A failure that the user is told about. Every error the program throws on purpose derives from it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    /// The sentence shown after "ERROR: " or in the window's alert.
    std::string errorDescription() const { return what(); }
};

}  // namespace quorvel
