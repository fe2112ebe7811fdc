#include "ptx/write/pool/audio_regions.hpp"

#include <algorithm>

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

AudioRegions::AudioRegions(ByteView image) : list_(requireBlock(image, ContentType::audioRegions)) {}

int64_t AudioRegions::addWholeFile(std::string_view name, int64_t frameCount, RegionSource source) {
    return add({.name = name,
                .isWholeFile = true,
                .length = {frameCount, wholeFileLengthWidth},
                .timeStamp = {wholeFileTimeStamp(source.fileIndex), leastStampWidth}},
               source);
}

int64_t AudioRegions::addDerivative(const RegionDerivative& clip, RegionSource source) {
    const size_t stampWidth = SizedValue{std::max(clip.sourceOffset, clip.length), leastStampWidth}.width();
    return add({.name = clip.name,
                .offset = {clip.sourceOffset},
                .length = {clip.length},
                .timeStamp = {clip.position, stampWidth},
                .gainIndex = clip.clipGainIndex},
               source);
}

void AudioRegions::reserve(size_t count) {
    constexpr size_t usualNameLength = 16;
    regions_.reserve(regions_.size() + count);
    names_.reserve(names_.size() + count * usualNameLength);
}

template <typename Use>
decltype(auto) AudioRegions::withRegion(const Planned& region, Use use) {
    static const Bytes regionEnd = makeRegionEnd();
    const ByteView end(regionEnd);
    const RegionSource source = region.source;
    return withRegionEntry(region.entry, [&](const auto& entry) {
        return use(blockPart(ContentType::audioRegion, 11, entry, u32(source.fileIndex), u16(source.channel), f32(1),
                             f32(1), zeros(8), raw(0xFF), region.entry.identifier,
                             end.first(end.size() - serialFromEnd), raw(static_cast<uint8_t>(region.index)),
                             end.last(serialFromEnd - 1), u32(source.fileIndex), u32(0)));
    });
}

void AudioRegions::addTo(ImageEdits& edits) && {
    if (regions_.empty()) return;
    edits.splice(list_, 0, listCount.end(), concat(u32(list_.read(listCount).value() + addedCount())));
    const size_t size = size_;
    edits.insert(list_, list_.payload.size(),
                 WrittenLater{size, [regions = std::move(*this)](Bytes& image, size_t at) mutable {
                                  regions.writeInto(image, at);
                              }});
}

void AudioRegions::writeInto(Bytes& image, size_t at) {
    // In runs, each on a thread of its own from the place that the sizes of the regions in front of it give.
    constexpr size_t runLength = 4096;
    std::vector<size_t> runStarts;
    for (size_t index = 0; index < regions_.size(); at += regions_[index++].size) {
        if (index % runLength == 0) runStarts.push_back(at);
    }
    parallelFor(runStarts.size(), [&](size_t run) {
        const size_t end = std::min(regions_.size(), (run + 1) * runLength);
        for (size_t index = run * runLength, place = runStarts[run]; index < end; place += regions_[index++].size) {
            write(image, place, regions_[index]);
        }
    });
}

void AudioRegions::write(Bytes& image, size_t at, Planned& region) const {
    region.entry.name = std::string_view(names_).substr(region.nameStart, region.nameLength);
    withRegion(region, [&](const auto& block) {
        if (partSize(block) != region.size) throw Error("A region does not fit the room planned for it");
        writePart(image, at, block);
    });
}

int64_t AudioRegions::add(RegionEntry entry, RegionSource source) {
    entry.identifier = makeUUID();
    Planned region{entry, names_.size(), entry.name.size(), source, list_.read(listCount).value() + addedCount()};
    region.size = withRegion(region, [](const auto& block) { return partSize(block); });
    size_ += region.size;
    names_.append(entry.name);
    region.entry.name = {};
    regions_.push_back(region);
    return region.index;
}

}  // namespace quorvel::ptx::write
