#include <random>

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

}  // namespace
}  // namespace quorvel::ptx::read
