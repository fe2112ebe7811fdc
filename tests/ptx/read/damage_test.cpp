#include <random>

#include "ptx/format/block_builder.hpp"
#include "ptx/format/container.hpp"
#include "ptx/read/import.hpp"
#include "ptx/read/source_search.hpp"
#include "ptx/read/stats.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::read {
namespace {

TEST(Damage, WhatIsNoWholeSessionIsRefused) {
    SKIP_WITHOUT_CORPUS();
    EXPECT_THROW(importPTXSession(test::corpusPath("wav/cues.wav")), PTXImportError);
    EXPECT_THROW(importPTXSession(test::corpusPath("ptx/none.ptx")), FileError);

    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const Bytes image = toBytes(PTXParser::open(path).data());
        for (const size_t length : {size_t{0}, size_t{20}, size_t{31}, image.size() / 2, image.size() - 1}) {
            const PTXParser parser(toBytes(clampedSlice(image, 0, length)));
            EXPECT_THROW(importPTXSession(parser), PTXImportError) << path << " cut to " << length;
            EXPECT_NO_THROW(listReferencedFileNames(parser));
        }
    }
}

TEST(Damage, ChangedBytesGiveASessionOrAnImportError) {
    SKIP_WITHOUT_CORPUS();
    std::mt19937 random(1);
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const Bytes whole = toBytes(PTXParser::open(path).data());
        int64_t sessions = 0;
        for (int round = 0; round < 30; ++round) {
            Bytes image = whole;
            for (int i = 0; i < 100; ++i)
                image[random() % image.size()] = static_cast<uint8_t>(i % 2 ? random() : 0xFF);
            try {
                computePTXStats(importPTXSession(PTXParser(std::move(image))));
                ++sessions;
            } catch (const PTXImportError& error) {
                EXPECT_STRNE(error.what(), "") << path << " round " << round;
            } catch (const std::exception& other) {
                ADD_FAILURE() << path << " round " << round
                              << ": neither a session nor an import error: " << other.what();
            }
        }
        // A few changed bytes cost what they lie in, not the whole session.
        EXPECT_GT(sessions, 0) << path;
    }
}

TEST(Damage, ABlockWhoseSizeRunsPastItsParentIsNamedWithItsParent) {
    using format::block;
    using format::BlockOverrun;
    using format::ContentType;
    using format::u32;
    constexpr ContentType list{0x1004};
    constexpr ContentType member{0x1003};
    const Bytes header(format::fileHeader::length, 0);
    const auto image = [&](uint32_t secondSize, ContentType second) {
        Bytes bytes =
            format::concat(header, block(list, 2, u32(2), block(member, 7, u32(1)), block(second, 7, u32(2))));
        writeLE<uint32_t>(bytes, header.size() + 9 + 4 + 13 + format::blockHeader::size.offset, secondSize);
        return bytes;
    };
    const size_t secondAt = header.size() + 9 + 4 + 13;
    EXPECT_THAT(format::findBlockOverruns(image(6, member), header.size(), 0), ::testing::IsEmpty());
    EXPECT_THAT(format::findBlockOverruns(image(0xFFFFFFFF, member), header.size(), 0),
                ::testing::ElementsAre(BlockOverrun{secondAt, member, list, header.size(), 0xFFFFFFFF, 6}));
    // A few bytes past a list are what this program's own sessions have; a kind seen nowhere whole is plain bytes.
    EXPECT_THAT(format::findBlockOverruns(image(9, member), header.size(), 7), ::testing::IsEmpty());
    EXPECT_THAT(format::findBlockOverruns(image(0xFFFFFFFF, ContentType{0x2000}), header.size(), 0),
                ::testing::IsEmpty());
}

TEST(Damage, ADamagedBlockIsNamedAmongThousandsOfKinds) {
    using format::ContentType;
    constexpr uint16_t firstCode = 0x100;
    constexpr uint16_t kinds = 1500;
    Bytes image(format::fileHeader::length, 0);
    for (uint16_t code = firstCode; code < firstCode + kinds; ++code) {
        const Bytes whole = format::block(ContentType{code}, 3, format::u32(code));
        image.insert(image.end(), whole.begin(), whole.end());
    }
    const size_t damagedAt = image.size();
    const Bytes damaged = format::block(ContentType{firstCode}, 3, format::u32(0));
    image.insert(image.end(), damaged.begin(), damaged.end());
    writeLE<uint32_t>(image, damagedAt + format::blockHeader::size.offset, 1000);

    const auto found = format::findBlockOverruns(image, format::fileHeader::length, 0);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].offset, damagedAt);
    EXPECT_EQ(found[0].type, ContentType{firstCode});
    EXPECT_EQ(found[0].parent, std::nullopt);
    // Of another version, no block of that kind stands whole.
    writeLE<uint16_t>(image, damagedAt + format::blockHeader::blockType.offset, 4);
    EXPECT_THAT(format::findBlockOverruns(image, format::fileHeader::length, 0), ::testing::IsEmpty());
}

TEST(Damage, RealSessionsHaveNoOverrunUntilABlockClaimsTooMuch) {
    SKIP_WITHOUT_CORPUS();
    for (const std::string& path : test::corpusFiles("ptx", "ptx")) {
        const PTXParser whole = PTXParser::open(path);
        EXPECT_THAT(whole.overruns(), ::testing::IsEmpty()) << path;
        // The first block inside the track list, made to claim four gigabytes.
        const auto tracks = whole.find(format::ContentType::trackList);
        ASSERT_TRUE(tracks) << path;
        const auto first = tracks->items().first();
        ASSERT_TRUE(first) << path;
        Bytes image = toBytes(whole.data());
        writeLE<uint32_t>(image, first->offset + format::blockHeader::size.offset, 0xFFFFFFFF);
        const std::vector<format::BlockOverrun> found = PTXParser(std::move(image)).overruns();
        ASSERT_EQ(found.size(), 1) << path;
        EXPECT_EQ(found[0].offset, first->offset) << path;
        EXPECT_EQ(found[0].parent, format::ContentType::trackList) << path;
    }
}

}  // namespace
}  // namespace quorvel::ptx::read
