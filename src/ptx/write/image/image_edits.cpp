#include "ptx/write/image/image_edits.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <tuple>

#include "platform/memory.hpp"
#include "ptx/write/image/feature_writer_error.hpp"
#include "ptx/write/image/registry.hpp"
#include "ptx/write/image/registry_index.hpp"
#include "support/collections.hpp"
#include "support/error.hpp"
#include "support/parallel.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

Block required(const std::optional<Block>& block, ContentType type) {
    if (!block) throw PTXFeatureWriterError::blockNotFound(type);
    return *block;
}

void checkRange(const Block& block, size_t at, size_t length) {
    if (!hasRange(block.payload, at, length)) detail::throwWriteOutOfRange(at, length, block.payload.size());
}

/// A count can spell the start of a block header, so the walk must begin behind it.
ChildBlocks childrenOf(const Block& block) {
    using enum ContentType;
    constexpr ContentType lists[] = {audioPool,         videoPool,     playlistList, ioList,          channelPlaylists,
                                     videoPlaylistList, midiTimelines, markerList,   pathDefinitions, channelStripList,
                                     audioRegions,      videoRegions,  fades,        midiRegions};
    return isOneOf(block.type, lists) ? block.items() : block.children();
}

/// An image of this size or more gives the memory of what is freed back to the system as it grows, rather than hold
/// that beside a block of its own size.
constexpr size_t largeImage = size_t{16} << 20;

/// What one edit adds to the blocks around it.
struct Growth {
    size_t anchor;
    bool isInside;
    int64_t length;
};

/// Corrects the size of each block among `blocks` and below them that has an edit inside it. `growths` are in the
/// order of their anchors, which all lie in or below `blocks`.
void resizeEnclosingBlocks(Bytes& image, ChildBlocks blocks, std::span<const Growth> growths) {
    for (; !growths.empty(); ++blocks) {
        if (blocks == blocks.end() || growths.front().anchor < (*blocks).offset) {
            throw Error(fmt::format("No block leads to the edit at offset {}", growths.front().anchor));
        }
        const Block& block = *blocks;
        size_t own = 0;
        size_t count = 0;
        int64_t total = 0;
        for (; count < growths.size() && growths[count].anchor < block.end(); ++count) {
            const bool isOwn = growths[count].anchor == block.offset;
            own += isOwn;
            if (!isOwn || growths[count].isInside) total += growths[count].length;
        }
        if (count > own) resizeEnclosingBlocks(image, childrenOf(block), growths.subspan(own, count - own));
        const auto size = blockHeader::size.from(block.offset);
        writeField(image, size, narrow<uint32_t>(*readField(image, size) + total, "size of a block"));
        growths = growths.subspan(count);
    }
}

/// The types of the top-level blocks that hold an anchor.
std::vector<ContentType> touchedTypes(ByteView image, std::span<const Growth> growths) {
    std::vector<ContentType> types;
    for (const Block& block : topLevelBlocks(image)) {
        const auto next = std::ranges::lower_bound(growths, block.offset, {}, &Growth::anchor);
        if (next != growths.end() && next->anchor < block.end()) types.push_back(block.type);
    }
    return types;
}

}  // namespace

Block requireBlock(ByteView image, ContentType type) { return required(findBlock(image, type), type); }

Block requireChild(const Block& parent, std::initializer_list<ContentType> path) {
    Block block = parent;
    for (const ContentType type : path) block = required(block.child(type), type);
    return block;
}

void patch(Bytes& image, const Block& block, size_t at, ByteView bytes) {
    checkRange(block, at, bytes.size());
    writeBytes(image, block.payloadOffset() + at, bytes);
}

void ImageEdits::replace(const Block& block, Bytes bytes) {
    edits_.push_back({block.offset, block.end(), block.offset, false, std::move(bytes)});
}

void ImageEdits::insertBefore(const Block& block, Bytes bytes) {
    edits_.push_back({block.offset, block.offset, block.offset, false, std::move(bytes)});
}

void ImageEdits::insertAfter(const Block& block, Bytes bytes) {
    edits_.push_back({block.end(), block.end(), block.offset, false, std::move(bytes)});
}

void ImageEdits::splice(const Block& parent, size_t at, size_t length, Bytes bytes) {
    checkRange(parent, at, length);
    const size_t begin = parent.payloadOffset() + at;
    edits_.push_back({begin, begin + length, parent.offset, true, std::move(bytes)});
}

void ImageEdits::spliceLater(const Block& parent, size_t at, size_t length, WrittenLater bytes) {
    checkRange(parent, at, length);
    const size_t begin = parent.payloadOffset() + at;
    edits_.push_back({begin, begin + length, parent.offset, true, {}, std::move(bytes)});
}

void ImageEdits::Edit::writeInto(Bytes& image, size_t at) const {
    if (later.write) return later.write(image, at);
    std::ranges::copy(bytes, image.data() + at);
}

void ImageEdits::Edit::appendTo(Bytes& image) const {
    if (!later.write) return quorvel::append(image, bytes);
    const size_t at = image.size();
    image.resize(at + later.size);
    later.write(image, at);
}

size_t ImageEdits::insertionCount() const {
    return std::ranges::count_if(edits_, [](const Edit& edit) { return edit.growth() != 0; });
}

void ImageEdits::sortByPosition() {
    // Where several blocks end, what goes into the innermost comes first, and what precedes the next block last.
    std::ranges::stable_sort(edits_, {}, [](const Edit& edit) {
        return std::tuple(edit.begin, edit.end, edit.anchor == edit.begin, SIZE_MAX - edit.anchor, !edit.isInside);
    });
    const auto clash = std::ranges::adjacent_find(edits_, [](const Edit& a, const Edit& b) { return b.begin < a.end; });
    if (clash != edits_.end()) throw Error(fmt::format("Two edits overlap at offset {}", clash->begin));
}

bool ImageEdits::spliceInto(Bytes& image) const {
    const size_t oldSize = image.size();
    int64_t shift = 0;
    const auto shiftsBehind = mapped(edits_, [&](const Edit& edit) { return shift += edit.growth(); });
    const size_t newSize = oldSize + shift;
    if (newSize > image.capacity()) {
        // Fresh memory costs far more than moving bytes, so the later phases, which add far less than the clips, get
        // an eighth more room now rather than a second image's worth.
        if (newSize >= largeImage) releaseFreedMemory();
        Bytes grown;
        grown.reserve(newSize + newSize / 8);
        fillPagesAhead(grown.data(), newSize);
        if (newSize < largeImage) {
            size_t kept = 0;
            for (const Edit& edit : edits_) {
                grown.insert(grown.end(), image.begin() + kept, image.begin() + edit.begin);
                edit.appendTo(grown);
                kept = edit.end;
            }
            grown.insert(grown.end(), image.begin() + kept, image.end());
        } else {
            // Each edit and the stretch in front of it go where the growth of the edits before them puts them, so
            // that they are written side by side; the last index is the stretch behind them all.
            grown.resize(newSize);
            parallelFor(edits_.size() + 1, [&](size_t index) {
                const size_t kept = index == 0 ? 0 : edits_[index - 1].end;
                const size_t begin = index < edits_.size() ? edits_[index].begin : oldSize;
                const int64_t before = index == 0 ? 0 : shiftsBehind[index - 1];
                const auto to = static_cast<size_t>(static_cast<int64_t>(begin) + before);
                std::copy(image.begin() + kept, image.begin() + begin, grown.begin() + (to - (begin - kept)));
                if (index < edits_.size()) edits_[index].writeInto(grown, to);
            });
        }
        image = std::move(grown);
        return true;
    }
    image.resize(std::max(oldSize, newSize));

    const auto moveBytesBehind = [&](size_t index) {
        const size_t begin = edits_[index].end;
        const size_t end = index + 1 < edits_.size() ? edits_[index + 1].begin : oldSize;
        std::memmove(image.data() + (begin + shiftsBehind[index]), image.data() + begin, end - begin);
    };
    // In this order no stretch is overwritten before it has moved.
    for (size_t index = 0; index < edits_.size(); ++index) {
        if (shiftsBehind[index] < 0) moveBytesBehind(index);
    }
    for (size_t index = edits_.size(); index-- > 0;) {
        if (shiftsBehind[index] > 0) moveBytesBehind(index);
    }
    for (size_t index = 0; index < edits_.size(); ++index) {
        const Edit& edit = edits_[index];
        edit.writeInto(image, edit.begin + shiftsBehind[index] - edit.growth());
    }
    image.resize(newSize);
    return false;
}

void ImageEdits::applyTo(Bytes& image) {
    if (edits_.empty()) return;
    sortByPosition();
    auto growths = mapped(edits_, [](const Edit& edit) { return Growth{edit.anchor, edit.isInside, edit.growth()}; });
    std::ranges::sort(growths, {}, &Growth::anchor);

    const Block registry = requireBlock(image, ContentType::registry);
    auto entries = PTXRegistry::parseEntries(registry);
    std::erase_if(entries, [stale = touchedTypes(image, growths)](const PTXRegistry::Entry& entry) {
        return isOneOf(entry.path.front().type, stale);
    });
    PTXRegistry::applyInsertions(entries, mapped(edits_, [](const Edit& edit) {
                                     return PTXRegistry::Insertion{edit.end, edit.growth()};
                                 }));

    resizeEnclosingBlocks(image, topLevelBlocks(image), growths);
    image.resize(registry.offset);
    const bool moved = spliceInto(image);
    edits_.clear();
    // What the edits held, most of a large session, is not asked for again: its pages go back as well.
    if (moved && image.size() >= largeImage) releaseFreedMemory();
    appendRegistry(image, std::move(entries));
}

}  // namespace quorvel::ptx::write
