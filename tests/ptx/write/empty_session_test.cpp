/*
 * Pins down the empty session that the template code produces: the structure checker must find no
 * fault, the blocks of fixed length must keep their total, and the bytes are held against saved
 * sessions when a corpus is at hand. A last test covers the decoder that turns template text into
 * bytes.
 */
#include "ptx/write/templates/empty_session.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "ptx/format/container.hpp"
#include "ptx/write/image/image_edits.hpp"
#include "ptx/write/structure_check.hpp"
#include "ptx/write/templates/embedded_template.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::write {

using namespace format;

namespace {

TEST(EmptySession, IsSoundAndHasTheLengthOfItsGeneration) {
    const Bytes image = emptySession();
    EXPECT_THAT(test::ownCheckerFaults(image), ::testing::IsEmpty());
    EXPECT_EQ(readField(image, fileHeader::seed), sessionSeed);

    constexpr ContentType variable[] = {ContentType::sessionPath, ContentType::ioList, ContentType::registry};
    const auto blocks = topLevelBlocks(image).all();
    size_t fixedLength = 0;
    // The three variable types count towards the 144 blocks but add 0 here, so a change in their
    // length does not disturb the 40426.
    for (const Block& block : blocks) fixedLength += isOneOf(block.type, variable) ? 0 : block.span();
    EXPECT_EQ(blocks.size(), 144U);
    EXPECT_EQ(fixedLength, 40426U);
}

TEST(EmptySession, HasEveryByteOnWhichSavedSessionsAgree) {
    SKIP_WITHOUT_CORPUS();
    const Bytes image = emptySession();
    std::vector<Bytes> sessions =
        mapped(test::corpusFiles("ptx", "ptx"), [](const auto& path) { return readFile(path); });
    for (Bytes& session : sessions) toggleScrambling(session);

    // These hold identifiers, the address of a machine, or the frame rate and time scale that were chosen.
    constexpr uint16_t personal[] = {0x2718, 0x2719, 0x271B, 0x271C, 0x2508, 0x25C0, 0x204D, 0x2024};
    for (const Block& ours : topLevelBlocks(image)) {
        std::vector<ByteView> witnesses;
        for (const Bytes& session : sessions) {
            const auto theirs = findBlock(session, ours.type);
            // Bytes are compared by offset, which means something only between blocks of the same
            // span.
            if (theirs && theirs->span() == ours.span()) witnesses.push_back(theirs->bytes());
        }
        const auto code = static_cast<uint16_t>(ours.type);
        if (witnesses.size() < 3 || isOneOf(code, personal)) continue;
        for (size_t at = 0; at < ours.span(); ++at) {
            // The template is held to a byte only where the witnesses, at least three, all agree
            // on it; where one differs from the first, any value will do.
            const uint8_t first = witnesses.front()[at];
            if (std::ranges::any_of(witnesses, [&](ByteView each) { return each[at] != first; })) continue;
            EXPECT_EQ(ours.bytes()[at], first) << fmt::format("block {:#x}, byte {}", code, at);
        }
    }
}

TEST(EmbeddedTemplate, DecodesWithOrWithoutZlibFraming) {
    // The first three texts must give the same bytes, so the framing is optional. The others must
    // give an empty optional, not an exception.
    const std::pair<std::string_view, std::optional<Bytes>> cases[] = {
        {"eJxLTEoGAAJNASc=", toBytes("abc")}, {"eJxLTEoGAA==", toBytes("abc")},
        {"S0xKBgA=", toBytes("abc")},         {"S0xK", std::nullopt},
        {"S0xK BgA=", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(decodeEmbeddedTemplate(text), bytes) << text;
}

}  // namespace
}  // namespace quorvel::ptx::write
