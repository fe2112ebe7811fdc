/*
 * Reads regions and clip gain entries out of the parsed blocks of a session. `readRegions` makes
 * one empty region per entry up front and fills them in parallel, so a region keeps the place of
 * its entry even where reading fails. Within an entry the later fields have no fixed offsets: each
 * is found from the end of what precedes it, so reading goes from front to back.
 * `readClipGainEntries` steps through records of varying size in the same way.
 */
#include "ptx/read/regions.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/memory.hpp"
#include "ptx/format/mixer_layout.hpp"
#include "ptx/read/lanes.hpp"
#include "ptx/read/values.hpp"
#include "support/collections.hpp"
#include "support/parallel.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

constexpr uint32_t channelLimit = 64;

/// Reads what follows the name of a region entry.
void readDetails(const Block& entry, size_t at, PTXRegion& region) {
    const auto byte = [&](Field<uint8_t> field) { return readOrZero(entry, field.from(at)); };
    // The widths say how many bytes the offset and the length take, so whatever follows them
    // moves. With widths 3 and 2, stamp widths of 0x21 and 4 extra bytes, 2 + 1 + 4 = 7 bytes are
    // skipped, and the span count is looked up 3 + 2 + 7 = 12 bytes behind `values`.
    const size_t offsetWidth = highNibble(byte(regionEntry::offsetWidth));
    const size_t lengthWidth = highNibble(byte(regionEntry::lengthWidth));
    const uint8_t stampWidths = byte(regionEntry::stampWidths);
    const size_t skipped = highNibble(stampWidths) + lowNibble(stampWidths) + byte(regionEntry::extraBytes);

    const size_t values = at + regionEntry::values;
    region.sourceOffset = readUInt(entry, values, offsetWidth);
    region.length = readUInt(entry, values + offsetWidth, lengthWidth);

    const auto spanCount = regionEntry::spanCount.from(values + offsetWidth + lengthWidth + skipped);
    size_t next = spanCount.end();
    while (region.spans.size() < readOrZero(entry, spanCount)) {
        // The gain index can only be found behind the last span. Where a span is missing, the ones
        // before it stay and `gainIndex` keeps its -1.
        const auto span = entry.childAt(next);
        if (!span) return;
        region.spans.push_back(*span);
        next = entry.endOf(*span);
    }
    region.gainIndex = entry.read(regionEntry::gainIndex.from(next)).value_or(-1);
}

/// Fills a region that its list holds already, which stays empty where its entry does not read.
void readRegion(const Block& block, PTXRegion& region) {
    const auto entry = block.opening();
    auto name = entry ? readName(*entry, 0) : std::nullopt;
    if (!name) return;

    region.name = std::move(name->text);
    readDetails(*entry, name->end, region);
    const size_t source = block.endOf(*entry);
    if (const auto index = block.read(regionSource::index.from(source))) region.fileIndex = *index;
    // An optional without a value compares less than any number, so an unreadable channel passes
    // this test too and leaves `region.channel` empty. 63 is the highest channel kept.
    if (const auto channel = block.read(regionSource::channel.from(source)); channel < channelLimit) {
        region.channel = channel;
    }
}

double roundedGain(double dB) { return std::isnan(dB) || dB == -silenceDB ? 0 : std::round(dB * 100) / 100; }

ClipGainEntry readClipGainEntry(ByteView record) {
    // A single point is a constant gain without breakpoints. Several become an envelope beside a
    // gain of 0, and no points at all give 0 dB and no envelope.
    const auto points = readLanePoints<float>(record);
    if (points.size() == 1) return {roundedGain(points.front().value)};
    return {0, mapped(points, [](const auto& point) {
                return ClipGainBreakpoint{point.pos, roundedGain(point.value)};
            })};
}

}  // namespace

std::vector<PTXRegion> readRegions(const PTXParser& parser, ContentType list, ContentType item) {
    const std::vector<Block> entries = parser.items(list, item);
    // A session can hold hundreds of thousands of regions, each read on its own: a stretch of them to a thread.
    constexpr size_t regionsToAThread = 4096;
    std::vector<PTXRegion> regions;
    regions.reserve(entries.size());
    // Belongs between `reserve` and `resize`: the memory exists by now, but holds no regions yet.
    fillPagesAhead(regions.data(), entries.size() * sizeof(PTXRegion));
    regions.resize(entries.size());
    // Rounds up, so 10000 entries make 3 stretches, the last from 8192 to 9999. Each stretch
    // writes to its own elements of a vector that no longer grows, which is why no lock is needed.
    const size_t stretches = (entries.size() + regionsToAThread - 1) / regionsToAThread;
    parallelFor(stretches, [&](size_t stretch) {
        for (size_t i = stretch * regionsToAThread; i < std::min(entries.size(), (stretch + 1) * regionsToAThread);
             ++i) {
            readRegion(entries[i], regions[i]);
        }
    });
    return regions;
}

std::vector<ClipGainEntry> readClipGainEntries(const PTXParser& parser) {
    std::vector<ClipGainEntry> entries;
    const auto list = parser.find(ContentType::clipGain);
    for (size_t at = listCount.end(); list && entries.size() < readOrZero(*list, listCount);) {
        const auto size = list->read(laneRecord::size.from(at));
        if (!size) break;
        // The stored size counts only what lies behind the size field, so the bytes up to there
        // are added to reach the next record.
        const size_t length = laneRecord::size.end() + *size;
        entries.push_back(readClipGainEntry(clampedSlice(list->payload, at, length)));
        at += length;
    }
    return entries;
}

}  // namespace quorvel::ptx::read
