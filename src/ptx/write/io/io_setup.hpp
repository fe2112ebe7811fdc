#pragma once

#include "ptx/format/block.hpp"
#include "ptx/format/mixer_layout.hpp"

namespace quorvel::ptx::write {

/// A path definition or an entry of the I/O list, as a whole block. Both open with a kind, a code and a name.
struct PathBlock {
    Bytes bytes;

    bool is(format::IOEntryKind kind) const;
    std::string_view name() const;
};

/// The two lists of paths, taken out of an image to be changed.
struct IOSetup {
    std::vector<PathBlock> definitions;
    Bytes definitionsTail;           ///< What the list holds behind them.
    std::vector<PathBlock> entries;  ///< The I/O list holds them twice.

    static IOSetup of(ByteView image);

    /// Puts `more` behind the last entry of this kind that has one of the names; does nothing when there is none.
    void insertEntries(format::IOEntryKind kind, std::span<const std::string_view> names,
                       const std::vector<PathBlock>& more);

    Bytes definitionsBlock() const;
    Bytes entriesBlock() const;
    void storeIn(Bytes& image) const;
};

}  // namespace quorvel::ptx::write
