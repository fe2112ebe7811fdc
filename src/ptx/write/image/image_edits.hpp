#pragma once

#include "ptx/format/block_builder.hpp"
#include "ptx/format/container.hpp"

#include <functional>

namespace quorvel::ptx::write {

/// The first top-level block of a type that every session has; throws an `Error` when there is none.
format::Block requireBlock(ByteView image, format::ContentType type);

/// The block that `path` leads to from `parent`, taking the first child of each type; throws like `requireBlock`.
format::Block requireChild(const format::Block& parent, std::initializer_list<format::ContentType> path);

/// Overwrites bytes of a block's payload in place. Nothing moves, so blocks and planned edits stay good.
void patch(Bytes& image, const format::Block& block, size_t at, ByteView bytes);

/// The same for a field. The caller has made sure that the value fits (see `narrow`).
template <typename T>
void patch(Bytes& image, const format::Block& block, Field<T> field, StoredValue<T> value) {
    patch(image, block, field.offset, format::stored<T>(value));
}

/// Bytes that are written straight into the image as the edits are applied, rather than made and held until then.
struct WrittenLater {
    size_t size = 0;
    std::function<void(Bytes& image, size_t at)> write;  ///< Writes exactly `size` bytes at `at`.
};

/// Changes of length, planned against the image as it stands and then applied in a single pass.
///
/// Edits may be planned in any order but must not overlap. Insertions at one place keep their order.
class ImageEdits {
public:
    // Whole blocks, at any depth. The new bytes may be any number of blocks and plain bytes.
    void replace(const format::Block& block, Bytes bytes);
    void remove(const format::Block& block) { replace(block, {}); }
    void insertBefore(const format::Block& block, Bytes bytes);
    void insertAfter(const format::Block& block, Bytes bytes);

    // Bytes of a block's own payload, not of one of its children. `at` counts from the payload.
    void splice(const format::Block& parent, size_t at, size_t length, Bytes bytes);
    void insert(const format::Block& parent, size_t at, Bytes bytes) { splice(parent, at, 0, std::move(bytes)); }
    void append(const format::Block& parent, Bytes bytes) { insert(parent, parent.payload.size(), std::move(bytes)); }
    void spliceLater(const format::Block& parent, size_t at, size_t length, WrittenLater bytes);
    void insert(const format::Block& parent, size_t at, WrittenLater bytes) {
        spliceLater(parent, at, 0, std::move(bytes));
    }

    /// How many of the planned edits change a length.
    size_t insertionCount() const;

    /// Applies the edits and forgets them. The sizes of all enclosing blocks, the registry (with the entries of added
    /// and removed blocks) and the header's pointer to it follow; the counts of lists are the caller's business.
    void applyTo(Bytes& image);

private:
    struct Edit {
        size_t begin;
        size_t end;
        size_t anchor;  ///< The offset of the block that the edit was planned on.
        bool isInside;  ///< Whether it lies in the payload of that block, rather than in that of its parent.
        Bytes bytes;
        WrittenLater later;  ///< In place of `bytes` when it writes.

        size_t size() const { return later.write ? later.size : bytes.size(); }
        int64_t growth() const { return static_cast<int64_t>(size()) - static_cast<int64_t>(end - begin); }
        /// Puts the new bytes at `at`, where there is room for them, or behind the end.
        void writeInto(Bytes& image, size_t at) const;
        void appendTo(Bytes& image) const;
    };

    void sortByPosition();
    /// Returns whether the image moved to a larger block.
    bool spliceInto(Bytes& image) const;

    std::vector<Edit> edits_;
};

}  // namespace quorvel::ptx::write
