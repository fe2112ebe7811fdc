#include "ptx/write/clips/audio_regions.hpp"
#include "ptx/write/midi/clip_encoder.hpp"

#include <algorithm>

#include "platform/random.hpp"

namespace quorvel::ptx {
namespace {

constexpr size_t wholeFileLengthWidth = 3;
constexpr size_t leastStampWidth = 3;

/// The length of a region with a name of some thirty bytes.
constexpr size_t usualRegionLength = 320;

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

void AudioRegions::reserve(size_t count) { added_.bytes.reserve(added_.bytes.size() + count * usualRegionLength); }

void AudioRegions::addTo(ImageEdits& edits) && { appendMembers(edits, list_, std::move(added_)); }

int64_t AudioRegions::add(RegionEntry entry, RegionSource source) {
    static const Bytes regionEnd = makeRegionEnd();
    const int64_t index = list_.read(listCount).value() + added_.count++;
    entry.identifier = makeUUID();
    Bytes& out = added_.bytes;
    const size_t start = openBlock(out, ContentType::audioRegion, 11);
    appendRegionEntry(out, entry);
    appendParts(out, u32(source.fileIndex), u16(source.channel), f32(1), f32(1), zeros(8), raw(0xFF), entry.identifier,
                regionEnd);
    out[out.size() - serialFromEnd] = static_cast<uint8_t>(index);
    appendParts(out, u32(source.fileIndex), u32(0));
    closeBlock(out, start);
    return index;
}

}  // namespace quorvel::ptx
