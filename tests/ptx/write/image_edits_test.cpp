/*
 * Checks that edits queued in ImageEdits and carried out together by applyTo leave the image that
 * would have been built with the new content from the start. The small images are made by imageOf,
 * which ends them with a registry, so comparing whole images also checks block lengths and the
 * registry. The tests at the end do the same with a saved session from the corpus.
 */
#include "ptx/write/image/image_edits.hpp"

#include <numeric>

#include "ptx/write/image/registry_index.hpp"
#include "ptx/write/structure_check.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

using enum ContentType;
using test::ownCheckerFaults;
using ::testing::IsEmpty;

Bytes imageOf(const Bytes& blocks) {
    Bytes image = concat(zeros(fileHeader::length), blocks);
    appendRegistry(image);
    return image;
}

// Needs the corpus, so a test calls SKIP_WITHOUT_CORPUS first. The file is stored scrambled, and
// its blocks can be looked up only after the toggle.
Bytes realSession() {
    Bytes image = readFile(test::corpusPath("ptx/v2024.10-drums.ptx"));
    toggleScrambling(image);
    return image;
}

TEST(ImageEdits, EditsAtOnePlaceLandInTheirOwnBlocks) {
    // A small image, and one large enough that the edits of its new block are written side by side.
    for (const size_t padding : {size_t{0}, size_t{16} << 20}) {
        const Bytes last = block(sessionHeader, 1, u32(9), zeros(padding));
        Bytes image = imageOf(concat(block(editWindow, 1, u8(0), block(windowState, 1, block(lane, 1, u8(0)))),
                                     block(fades, 1, u32(0)), last));
        image.shrink_to_fit();
        // The blocks are looked up once, before anything is queued, and nothing moves until
        // applyTo. The three are nested and end at the same offset, which is also where the fades
        // block starts.
        const Block outer = requireBlock(image, editWindow);
        const Block middle = requireChild(outer, {windowState});
        const Block inner = requireChild(middle, {lane});
        ImageEdits edits;
        // Five of these insertions fall on that one offset and are queued out of order. The block
        // named in the call decides the depth: 1 and 2 end up in the lane, 3 and 4 in windowState,
        // 5 in editWindow and the clipGain block after it. Within one block the order of the calls
        // counts.
        edits.insertBefore(requireBlock(image, fades), block(clipGain, 1, u8(6)));
        edits.append(outer, concat(u8(5)));
        edits.insertAfter(inner, concat(u8(3)));
        edits.append(middle, concat(u8(4)));
        edits.append(inner, concat(u8(1)));
        edits.append(inner, concat(u8(2)));
        // Removes nothing and inserts nothing, so it must leave no trace.
        edits.splice(outer, 0, 1, {});
        // The clipGain block queued in front of fades must survive the removal of fades.
        edits.remove(requireBlock(image, fades));
        // More than the registry that makes way for the edits, so that the image moves to a larger block.
        Bytes written(1000);
        // The values run from 7 and wrap after 255, so a shifted or missing stretch shows up in
        // the comparison.
        std::iota(written.begin(), written.end(), uint8_t{7});
        // Offset 2 splits the little-endian 9 into 9, 0 and 0, 0. The length is given now but the
        // bytes are fetched in applyTo, so the captured vector must live until then.
        edits.insert(requireBlock(image, sessionHeader), 2,
                     WrittenLater{written.size(), [&](Bytes& into, size_t at) { writeBytes(into, at, written); }});
        edits.applyTo(image);

        const Bytes grown = block(windowState, 1, block(lane, 1, raw(0, 1, 2)), raw(3, 4));
        const Bytes lastGrown = block(sessionHeader, 1, raw(9, 0), written, raw(0, 0), zeros(padding));
        // Compared inside EXPECT_TRUE, so a failure does not print images of 16 MiB.
        EXPECT_TRUE(image == imageOf(concat(block(editWindow, 1, grown, u8(5)), block(clipGain, 1, u8(6)), lastGrown)))
            << "padding " << padding;
    }
}

TEST(ImageEdits, BytesWrittenLaterTakeThePlaceOfWhatTheyReplace) {
    // Once where the image has room to grow in place and once where it moves to a larger block.
    for (const size_t room : {size_t{0}, size_t{64}}) {
        Bytes image = imageOf(concat(block(fades, 1, u32(2), raw(7, 8)), block(clipGain, 1, u8(6))));
        image.shrink_to_fit();
        image.reserve(image.size() + room);
        ImageEdits edits;
        const Block list = requireBlock(image, fades);
        // The old count makes way for five bytes, a new count and one item, so 2 | 7, 8 becomes 3
        // | 9, 7, 8.
        edits.spliceLater(list, 0, listCount.end(),
                          {5, [](Bytes& into, size_t at) { writeBytes(into, at, concat(u32(3), raw(9))); }});
        edits.insert(requireBlock(image, clipGain), 1,
                     WrittenLater{2, [](Bytes& into, size_t at) { writeBytes(into, at, raw(4, 5)); }});
        edits.applyTo(image);
        EXPECT_EQ(image, imageOf(concat(block(fades, 1, u32(3), raw(9, 7, 8)), block(clipGain, 1, raw(6, 4, 5)))))
            << "room " << room;
    }
}

TEST(ImageEdits, ACountThatSpellsABlockHeaderIsLeftAlone) {
    const auto session = [](size_t firstLength) {
        // The count 0x015A is stored as 5A 01 00 00 right in front of the strips and can be taken
        // for the start of a block around them. Growing the first strip by 3 bytes must change the
        // lengths of the real blocks and leave these four bytes as they are.
        std::vector<Bytes> strips(0x015A, block(auxStrip, 1, zeros(400)));
        strips.front() = block(auxStrip, 1, zeros(firstLength));
        return imageOf(block(channelStripList, 1, u32(std::ssize(strips)), strips));
    };
    Bytes image = session(400);
    ImageEdits edits;
    edits.append(*requireBlock(image, channelStripList).items().first(), Bytes(3));
    edits.applyTo(image);
    EXPECT_EQ(image, session(403));
}

TEST(ImageEdits, RefusesOverlapsAndMissingBlocks) {
    Bytes image = imageOf(block(fades, 1, u32(0)));
    ImageEdits edits;
    edits.remove(requireBlock(image, fades));
    // Queueing a splice inside a removed block is accepted; the overlap is reported by applyTo.
    edits.splice(requireBlock(image, fades), 1, 1, {});
    EXPECT_THROW(edits.applyTo(image), Error);
    EXPECT_THROW(requireBlock(image, trackList), Error);
}

TEST(Registry, FollowsAnEditOfARealSession) {
    SKIP_WITHOUT_CORPUS();
    const Bytes original = realSession();
    Bytes image = original;
    for (const size_t length : {0, 5}) {
        ImageEdits edits;
        // The first round inserts five zero bytes and the second takes them out again, so the
        // image must return to the original byte for byte. The block is looked up anew in each
        // round because the first one moved things.
        edits.splice(requireBlock(image, sessionPath), 0, length, Bytes(5 - length));
        edits.applyTo(image);
        EXPECT_THAT(ownCheckerFaults(image), IsEmpty());
    }
    EXPECT_EQ(image, original);
}

TEST(Registry, NamesTheBlocksThatProToolsNames) {
    SKIP_WITHOUT_CORPUS();
    const auto itemsOf = [](ByteView image) {
        std::vector<std::vector<std::vector<uint32_t>>> items;
        for (auto& entry : PTXRegistry::parseEntries(requireBlock(image, registry))) items.push_back(entry.items);
        return items;
    };
    const Bytes original = realSession();
    Bytes image = original;
    // Cuts the image where the registry starts and lets appendRegistry build a new one from the
    // blocks that remain. The items of the entries are compared, not the raw bytes.
    image.resize(requireBlock(image, registry).offset);
    appendRegistry(image);
    EXPECT_EQ(itemsOf(image), itemsOf(original));
}

}  // namespace
}  // namespace quorvel::ptx::write
