/*
 * Plans audio regions as small records first and writes their blocks later, straight into the
 * grown image. Every region passes through add, which draws its identifier, measures its block and
 * appends its record and name. addTo then hands the whole object to the planned edits, and
 * writeInto fills the reserved room from several threads. Measuring and writing share withRegion,
 * so a region gets the same block both times as long as its record, name and index stay the same.
 */
#include "ptx/write/pool/audio_regions.hpp"

#include <algorithm>

#include "platform/memory.hpp"
#include "platform/random.hpp"
#include "support/error.hpp"
#include "support/parallel.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

constexpr size_t wholeFileLengthWidth = 3;
constexpr size_t leastStampWidth = 3;

/// Each whole file gets a time stamp of its own. Nothing depends on its value.
int64_t wholeFileTimeStamp(int64_t fileIndex) { return (3872 + 4064 * fileIndex) % 65536 * 256; }

/// What ends every region: no warping, and a chunk without MIDI data whose identifier holds the region's serial byte.
Bytes makeRegionEnd() {
    const Bytes notes = chunk("MdNLB", 3, zeros(8), i64(11), u16(1), u16(1), u16(0));
    const Identifier identifier{0x3C, 0x61, 0xA9, 0xE5, 0x00, 0xC4, 0x9D, 0x1C};
    return concat(zeros(9), block(ContentType{0x4403}, 1, block(ContentType{0x1000}, 0, zeros(18)), u8(0)), u16(0),
                  raw(1, 0, 0x7F), makeClipChunk(concat(notes, u32(0)), identifier));
}

/// How far that byte lies in front of the end of the chunk.
constexpr size_t serialFromEnd = 5;

}  // namespace

// The index of the first new region is the count that the list holds now, so indices run on from
// the existing regions: with 12 in the list, the first one added is 12.
AudioRegions::AudioRegions(ByteView image)
    : list_(requireBlock(image, ContentType::audioRegions)), firstIndex_(list_.read(listCount).value()) {}

int64_t AudioRegions::addWholeFile(std::string_view name, int64_t frameCount, RegionSource source) {
    // The stamp depends on the file alone, so the channels of one file share it. Its largest value
    // is 65535 * 256 = 16776960, just below 2^24, so three bytes hold it.
    return add({.length = frameCount,
                .timeStamp = wholeFileTimeStamp(source.fileIndex),
                .stampWidth = leastStampWidth,
                .isWholeFile = true},
               name, source);
}

int64_t AudioRegions::addDerivative(const RegionDerivative& clip, RegionSource source) {
    // The stamp is made at least as wide as the larger of the offset and the length needs, even
    // where the position itself is a small number.
    const size_t stampWidth = SizedValue{std::max(clip.sourceOffset, clip.length), leastStampWidth}.width();
    return add({.offset = clip.sourceOffset,
                .length = clip.length,
                .timeStamp = clip.position,
                .gainIndex = narrow<int32_t>(clip.clipGainIndex.value_or(detail::noGain), "index of a clip gain"),
                .stampWidth = static_cast<uint8_t>(stampWidth)},
               clip.name, source);
}

void AudioRegions::reserve(size_t count) {
    // Only an estimate: longer names make the string grow as usual.
    constexpr size_t usualNameLength = 16;
    regions_.reserve(regions_.size() + count);
    names_.reserve(names_.size() + count * usualNameLength);
    // Nearly each of them is added, so the system fills in their pages now, in one go, rather than one fault after
    // another as they come.
    fillPagesAhead(regions_.data() + regions_.size(), count * sizeof(Planned));
}

template <typename Use>
decltype(auto) AudioRegions::withRegion(const Planned& region, std::string_view name, int64_t index, Use use) {
    // Built once and then only read, so the threads of writeInto can share it.
    static const Bytes regionEnd = makeRegionEnd();
    const ByteView end(regionEnd);
    const RegionEntry entry{
        .name = name,
        .isWholeFile = region.isWholeFile,
        .offset = {region.offset},
        .length = {region.length, region.isWholeFile ? wholeFileLengthWidth : 0},
        .timeStamp = {region.timeStamp, region.stampWidth},
        .gainIndex = region.gainIndex == detail::noGain ? std::nullopt : std::optional<int64_t>(region.gainIndex),
        .identifier = region.identifier};
    // The fixed end is split around its serial byte, which is replaced by the low byte of the
    // index: region 300 gets 44. The pieces before and after it keep the length of the end
    // unchanged. What `use` returns is passed on, which is how add obtains the size.
    return withRegionEntry(entry, [&](const auto& entryBlock) {
        return use(blockPart(ContentType::audioRegion, 11, entryBlock, u32(region.fileIndex), u16(region.channel),
                             f32(1), f32(1), zeros(8), raw(0xFF), region.identifier,
                             end.first(end.size() - serialFromEnd), raw(static_cast<uint8_t>(index)),
                             end.last(serialFromEnd - 1), u32(region.fileIndex), u32(0)));
    });
}

void AudioRegions::addTo(ImageEdits& edits) && {
    // Without new regions neither the count nor the list is touched.
    if (regions_.empty()) return;
    edits.splice(list_, 0, listCount.end(), concat(u32(firstIndex_ + addedCount())));
    const size_t size = size_;
    // The writer owns the records, since this object may be gone by the time the edits are
    // applied.
    edits.insert(list_, list_.payload.size(), WrittenLater{size, [regions = std::move(*this)](Bytes& image, size_t at) {
                                                               regions.writeInto(image, at);
                                                           }});
}

void AudioRegions::writeInto(Bytes& image, size_t at) const {
    // In runs, each on a thread of its own from the places in the image and among the names that the regions in
    // front of it give.
    constexpr size_t runLength = 4096;
    struct RunStart {
        size_t at;
        size_t name;
    };
    std::vector<RunStart> runStarts;
    // Sizes and name lengths vary, so this pass sums them up in order to find where each run
    // starts. With 10000 regions, runs start at 0, 4096 and 8192, and the last holds 1808.
    for (size_t index = 0, name = 0; index < regions_.size(); ++index) {
        if (index % runLength == 0) runStarts.push_back({at, name});
        at += regions_[index].size;
        name += regions_[index].nameLength;
    }
    parallelFor(runStarts.size(), [&](size_t run) {
        const size_t end = std::min(regions_.size(), (run + 1) * runLength);
        size_t place = runStarts[run].at;
        size_t name = runStarts[run].name;
        for (size_t index = run * runLength; index < end; ++index) {
            const Planned& region = regions_[index];
            withRegion(region, std::string_view(names_).substr(name, region.nameLength),
                       firstIndex_ + static_cast<int64_t>(index), [&](const auto& block) {
                           // Checked before anything is written, because a larger block would run
                           // into the place of the next region, which another thread may be
                           // writing.
                           if (partSize(block) != region.size) {
                               throw Error("A region does not fit the room planned for it");
                           }
                           size_t into = place;
                           writePart(image, into, block);
                       });
            place += region.size;
            name += region.nameLength;
        }
    });
}

int64_t AudioRegions::add(Planned region, std::string_view name, RegionSource source) {
    // The record is completed before it is measured, as withRegion builds the block from it. The
    // identifier is kept in it so that the written block carries the one that was measured.
    region.identifier = makeUUID();
    region.fileIndex = narrow<uint32_t>(source.fileIndex, "index of a file");
    region.channel = narrow<uint16_t>(source.channel, "channel of a file");
    region.nameLength = narrow<uint32_t>(name.size(), "length of a region's name");
    const int64_t index = firstIndex_ + addedCount();
    region.size = narrow<uint32_t>(withRegion(region, name, index, [](const auto& block) { return partSize(block); }),
                                   "size of a region");
    // The total, the names and the records grow together, and only after the checks above, so a
    // region that is refused there leaves them as they were. writeInto relies on names and records
    // having the same order.
    size_ += region.size;
    names_.append(name);
    regions_.push_back(region);
    return index;
}

}  // namespace quorvel::ptx::write
