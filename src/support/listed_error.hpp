#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/error.hpp"

namespace quorvel {

/// An error whose description names only the first few entries of a list. It keeps the whole list, under a heading of
/// its own, so that a view can show every entry.
class ListedError : public Error {
public:
    ListedError(const std::string& description, std::string heading, std::vector<std::string> entries)
        : Error(description), heading_(std::move(heading)), entries_(std::move(entries)) {}

    /// The heading, then every entry on a line of its own, set in under it.
    std::string wholeList() const {
        std::string text = heading_;
        for (const std::string& entry : entries_) text += "\n    " + entry;
        return text;
    }

private:
    std::string heading_;
    std::vector<std::string> entries_;
};

}  // namespace quorvel
