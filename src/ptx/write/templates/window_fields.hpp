#pragma once

#include <string_view>

#include "support/bytes.hpp"

// Where the window blocks of the empty session hold what a build changes in them, as the generators of those blocks
// put it. Offsets count from a block's payload.

namespace quorvel::ptx::write {

/// The codes of the two built-in editors that can be docked below the tracks: maker, product and type.
constexpr std::string_view firstBuiltInEditor = "ngrtngrtngrt";
constexpr std::string_view secondBuiltInEditor = "cMFScMFScMFS";

/// Where the codes of each built-in editor stand.
struct BuiltInEditorSites {
    size_t first;  ///< Those of `firstBuiltInEditor`.
    size_t second;
};

/// `ContentType::editWindow`.
struct EditWindowFields {
    Field<uint8_t> commentsView;        ///< Whether the Edit window shows the comments of the tracks.
    Field<uint8_t> layoutCommentsView;  ///< The switch of the comments in the layout of its state.
    BuiltInEditorSites editors;
};
EditWindowFields editWindowFields();

/// `ContentType::windowLayout`.
struct WindowLayoutFields {
    Field<uint8_t> layoutCommentsView;  ///< The switch of the comments in the layout of the Edit window.
    BuiltInEditorSites editors;
};
WindowLayoutFields windowLayoutFields();

/// The column by which the Memory Locations window sorts.
Field<uint32_t> memoryLocationsSortColumn();

}  // namespace quorvel::ptx::write
