#pragma once

#include <string>
#include <unordered_map>

#include "ptx/format/block.hpp"
#include "ptx/format/lists.hpp"

namespace quorvel::ptx::read {

/// An unscrambled session with its top-level blocks indexed. The readers in this folder take one; none of them fails,
/// and each passes over what is missing or malformed.
class PTXParser {
public:
    /// For an image without scrambling, such as the session builder returns; the parser keeps a copy.
    explicit PTXParser(ByteView image);

    /// Reads and unscrambles a file, whatever it holds; throws `FileError`.
    static PTXParser open(const std::string& path);

    // The index points into the data.
    PTXParser(PTXParser&&) = default;
    PTXParser(const PTXParser&) = delete;

    ByteView data() const { return data_; }

    /// The first top-level block of a type.
    std::optional<format::Block> find(format::ContentType type) const;

    /// The children of a top-level list, in order.
    std::vector<format::Block> items(format::ContentType list, format::ContentType item) const;

    /// Whether the data reaches the end of the block that closes every session, or of the span that the header's
    /// pointer and the size in front of it give that block, where the block's other fields are damaged.
    bool isComplete() const;

    /// The blocks, at any depth, whose sizes run past their parents, so that none of what they hold is read.
    std::vector<format::BlockOverrun> overruns() const;

    /// The blocks that do not tile the top level, the lists whose counts disagree with what they hold and the channel
    /// playlists whose entries break off, so that the readers pass over part of what they hold.
    std::vector<format::StructureFault> structureFaults() const;

    /// Whether the session has the layout of Pro Tools 10.
    bool isOlderLayout() const { return isOlderLayout_; }

private:
    explicit PTXParser(UnclearedBytes image);

    UnclearedBytes data_;
    std::unordered_map<format::ContentType, format::Block> blocks_;
    bool isOlderLayout_ = false;
};

}  // namespace quorvel::ptx::read
