/*
 * Builds small RIFF-style files byte by byte, writes them to a temporary folder and checks which
 * identity and which channel the readers find in them. An absent, empty or unmarked file is
 * expected to cost a value, not to throw. A region's channel takes two steps: the end of its name
 * selects an iXML track, and that track's place counts if the file has so many channels.
 */
#include "ptx/read/file_metadata.hpp"

#include <fmt/core.h>

#include "media/umid.hpp"
#include "platform/atomic_file.hpp"
#include "ptx/format/block_builder.hpp"
#include "ptx/read/sources.hpp"
#include "support/collections.hpp"
#include "testing/environment.hpp"

namespace quorvel::ptx::read {

using namespace format;

namespace {

// The size field holds the largest 32-bit value whatever the chunks add up to, so a reader cannot
// learn from it where the file ends.
Bytes wave(std::string_view signature, const std::vector<Bytes>& chunks) {
    return concat(asBytes(signature), u32(UINT32_MAX), asBytes("WAVE"), chunks);
}

TEST(FileMetadata, AMarkedIdentityGoesBeforeOneInAUMID) {
    // A bext chunk has 348 bytes before its UMID. Of the sixteen 0xB1 bytes, eight come back as
    // sixteen hex digits.
    const Bytes bext = riffChunk("bext", concat(zeros(348), standardUMIDHead, filled(16, 0xB1)));
    const Bytes region = riffChunk("regn", concat(zeros(11), raw('*'), filled(8, 0xC2)));
    // The data chunk of the RF64 case gives no usable size of its own. Its real length, 4, stands
    // here, and without it the region chunk behind the data cannot be reached.
    const Bytes ds64 = riffChunk("ds64", concat(i64(0), i64(4), zeros(12)));
    const std::pair<Bytes, std::optional<std::string>> cases[] = {
        {wave("RIFF", {bext}), "b1b1b1b1b1b1b1b1"},
        {wave("RIFF", {bext, region}), "c2c2c2c2c2c2c2c2"},
        {wave("RF64", {ds64, concat(asBytes("data"), u32(UINT32_MAX), zeros(4)), region}), "c2c2c2c2c2c2c2c2"},
        {wave("RIFF", {riffChunk("umid", concat(zeros(7), raw('*'), zeros(8)))}), std::nullopt},
        {wave("BW64", {region}), std::nullopt},
        {{}, std::nullopt},
    };
    const TemporaryDirectory folder;
    for (const auto& [file, identity] : cases) {
        writeFileAtomically(folder / "a.wav", file);
        EXPECT_EQ(readAudioFileID(folder / "a.wav"), identity);
    }
    EXPECT_EQ(readAudioFileID(folder / "none.wav"), std::nullopt);
}

TEST(FileMetadata, TheChannelMapTakesTracksThatNameTheirChannelFirst) {
    // The second track gives its place before its channel and is passed over. The text also ends
    // in half a UTF-8 character, which must not cost the first track.
    EXPECT_EQ(parseIXMLChannelMap("<TRACK>\n <CHANNEL_INDEX>3</CHANNEL_INDEX> <INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>"
                                  "<TRACK><INTERLEAVE_INDEX>2</INTERLEAVE_INDEX><CHANNEL_INDEX>4</CHANNEL_INDEX>\xC3"),
              (IXMLChannelMap{{3, 1}}));
}

// A recorder's take names its channel, which the file's iXML places; a place beyond the file's channels, as its header
// gives them or else the session, leaves the region as the session has it.
TEST(FileMetadata, ARecorderChannelTakesOnlyAPlaceThatItsFileHas) {
    const TemporaryDirectory folder;
    std::string ixml;
    // Places count from one: 2 is the second channel, 9 lies past both files and 0 is no place at
    // all. Channel 6 has no entry.
    for (const auto& [channel, place] : {std::pair{3, 2}, {4, 9}, {5, 0}}) {
        ixml += fmt::format("<TRACK><CHANNEL_INDEX>{}</CHANNEL_INDEX><INTERLEAVE_INDEX>{}</INTERLEAVE_INDEX></TRACK>",
                            channel, place);
    }
    // RIFF chunks start at even offsets, so an odd text would put the data chunk where a reader
    // does not look.
    if (ixml.size() % 2 != 0) ixml += ' ';
    const Bytes stereo = riffChunk("fmt ", concat(u16(1), u16(2), u32(48000), u32(288000), u16(6), u16(24)));
    const Bytes chunks = concat(riffChunk("iXML", asBytes(ixml)), riffChunk("data", Bytes(12)));
    writeFileAtomically(folder / "poly.wav", concat(asBytes("RIFF"), u32(4 + std::ssize(stereo) + std::ssize(chunks)),
                                                    asBytes("WAVE"), stereo, chunks));
    writeFileAtomically(folder / "bare.wav", wave("RIFF", {chunks}));
    // The first file's header holds over the session's count; the second has none.
    const std::vector<PTXPoolFile> files{{.name = "poly.wav", .path = folder / "poly.wav", .channels = 1},
                                         {.name = "bare.wav", .path = folder / "bare.wav", .channels = 2}};
    std::vector<PTXRegion> regions;
    for (const int64_t file : {0, 1}) {
        for (const char* name : {"Take 1.A3", "Take 1.A4", "Take 1.A5", "Take 1.A6"}) {
            regions.push_back({.name = name, .fileIndex = file});
        }
    }
    resolvePolyChannels(regions, files, std::nullopt);
    // Place 2 becomes the zero-based channel 1, for "Take 1.A3" in either file.
    const std::optional<int64_t> second = 1;
    EXPECT_THAT(mapped(regions, [](const PTXRegion& region) { return region.channel; }),
                testing::ElementsAre(second, std::nullopt, std::nullopt, std::nullopt, second, std::nullopt,
                                     std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace quorvel::ptx::read
