/*
 * Merges mono files into multichannel WAV files and pulls channels out again, checking the results
 * in three ways: as raw sample bytes, as header fields, and as what ffmpeg hears in them. Inputs
 * are written into a temporary folder, either by hand from a format and bytes or by ffmpeg as
 * tones, some of which are then damaged or rearranged. The raw-byte tests need no tool; those that
 * decode or make tones are skipped without ffmpeg. The last test feeds in unusable files and
 * checks both the error text and that the output folder stays empty.
 */
#include <fmt/core.h>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "media/stamping.hpp"
#include "media/wav_merger.hpp"
#include "media/wav_writer.hpp"
#include "platform/random.hpp"

namespace quorvel::test {
namespace {

using namespace WAVMerger;
using testing::ElementsAre;

/// A file whose header promises `missing` more bytes than it has.
std::string writeSamples(const std::string& path, const WavFormat& format, const Bytes& samples, size_t missing = 0) {
    // Only the header's size grows by `missing`; the bytes written stay as given, so 8 bytes with
    // 16 missing claim to be 24.
    return writeChunks(path, "", {wavHeader(format, samples.size() + missing), samples});
}

Bytes decoded(const std::string& path, const std::string& filter = "anull") {
    Bytes samples;
    // Decoding to 32-bit integers puts sources of different depth, byte order or signedness on one
    // scale, so that their bytes can be compared directly.
    runFFmpeg(path, {"-af", filter, "-f", "s32le"}, [&](ByteView data) { append(samples, data); });
    return samples;
}

TEST(Merger, PutsEachFileOnItsSpeaker) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    const TemporaryDirectory folder;
    std::vector<std::string> inputs;
    for (const int32_t value : {1, 2, 3, 4, 5, 6}) {
        inputs.push_back(writeWav(folder / std::to_string(value), {.channelValues = {value}, .frames = 101}));
    }
    merge(inputs, folder / "out.wav", layout(6));
    // The inputs come as left, centre, right, two surrounds and LFE, while a WAV file stores FL,
    // FR, FC, LFE, BL, BR. The third file therefore lands second and the sixth lands fourth.
    EXPECT_THAT(readChannelValues(folder / "out.wav"), ElementsAre(1, 3, 2, 6, 4, 5));
    // The six lowest speaker bits are set, one for each channel from FL to BR.
    EXPECT_EQ(readAudioHeader(folder / "out.wav").channelMask, 0x3FU);
    const std::pair<const char*, int32_t> speakers[] = {{"FL", 1},  {"FR", 3}, {"FC", 2},
                                                        {"LFE", 6}, {"BL", 4}, {"BR", 5}};
    for (const auto& [speaker, value] : speakers) {
        Bytes expected;
        // ffmpeg puts a 24-bit sample in the upper bits of a 32-bit one, so the value 3 is heard
        // as 768.
        for (int frame = 0; frame < 101; ++frame) appendLE<int32_t>(expected, value << 8);
        EXPECT_EQ(decoded(folder / "out.wav", fmt::format("pan=mono|c0={}", speaker)), expected) << speaker;
    }

    mergeStamped(inputs, folder / "kept.wav");
    // This overwrites the file checked above. Six inputs under this layout keep the order they
    // were given in, hence the same samples as the stamped merge.
    merge(inputs, folder / "out.wav", layout(7));
    EXPECT_THAT(readChannelValues(folder / "kept.wav"), ElementsAre(1, 2, 3, 4, 5, 6));
    const Bytes stamped = readFile(folder / "kept.wav");
    // Stamping a file that is already stamped must leave it byte for byte as it was.
    stampAudioIdentity(folder / "kept.wav");
    EXPECT_EQ(readFile(folder / "kept.wav"), stamped);
    EXPECT_EQ(samplesOf(folder / "out.wav"), samplesOf(folder / "kept.wav"));
}

TEST(Merger, AndExtractorKeepEverySampleAcrossBlocks) {
    const TemporaryDirectory folder;
    const ScopedRandomSource random(1);
    std::array<Bytes, 2> channels;
    for (Bytes& samples : channels) {
        // At three bytes a sample this is 2,100,001 frames, just more than one block of 2,097,152,
        // so the second block is a short one of 2,849.
        samples.resize(size_t{3} * 2'100'001);
        fillRandom(samples);
    }
    std::vector<int64_t> blocks;
    merge({writeSamples(folder / "l", {}, channels[0]), writeSamples(folder / "r", {}, channels[1])}, folder / "both",
          ChannelLayout::stereo, [&](int64_t bytes) { blocks.push_back(bytes); });
    // The callback gets the size of each block, not a running total; a stereo frame takes six
    // bytes.
    EXPECT_THAT(blocks, ElementsAre(6 * 2'097'152, 6 * 2849));
    for (const int64_t channel : {1, 2}) {
        // Channels are numbered from 1, the array from 0.
        extractChannels(folder / "both", {channel}, folder / "one");
        EXPECT_TRUE(samplesOf(folder / "one") == channels.at(channel - 1));
    }
}

// A channel that no file gives holds silence as its depth stores it: 8-bit samples are silent at their middle.
TEST(Merger, FillsAChannelThatNoFileGivesWithSilence) {
    const TemporaryDirectory folder;
    for (const int64_t bits : {8, 16, 24}) {
        const size_t width = bits / 8;
        const std::string name = std::to_string(bits);
        const std::string input = writeSamples(folder / name, {48000, 1, bits}, Bytes(2 * width, 0x11));
        // The first and third output channels take inputs 0 and 1, here the same file; the empty
        // entry between them becomes the silent channel.
        merge({input, input}, folder / (name + ".wav"), Placement{{0, std::nullopt, 1}, {}});
        Bytes expected;
        for (int frame = 0; frame < 2; ++frame) {
            // Repeating one byte across the width works because all bytes of a sample are equal
            // here. A 24-bit frame is three bytes of 0x11, three of 0 and three of 0x11; an 8-bit
            // one is 0x11, 0x80, 0x11.
            for (const uint8_t sample : {0x11, bits == 8 ? 0x80 : 0, 0x11})
                expected.insert(expected.end(), width, sample);
        }
        EXPECT_EQ(samplesOf(folder / (name + ".wav")), expected) << bits;
    }
}

TEST(Merger, ReadsEveryUncompressedKindOfAIFF) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    const TemporaryDirectory folder;
    for (const std::string codec : {"pcm_s8", "pcm_s16be", "pcm_s16le", "pcm_s24be", "pcm_f32be"}) {
        const std::string source = writeTone(folder / (codec + ".aiff"), 44100, {"-c:a", codec});
        EXPECT_EQ(readAudioHeader(source).sampleRate, 44100);
        merge({source}, folder / "out.wav", ChannelLayout::keepOrder);
        EXPECT_TRUE(decoded(folder / "out.wav") == decoded(source)) << codec;
    }
    // Its "COMM" chunk may stand behind the samples.
    const std::string source = writeTone(folder / "behind.aiff", 44100, {"-c:a", "pcm_s16be"});
    Bytes file = readFile(source);
    const Chunk common = *ChunkFile(source).find("COMM");
    const auto commonBytes = file.begin() + static_cast<ptrdiff_t>(common.offset);
    // The chunk is copied out before the erase, which would invalidate the iterator to it. As it
    // is only moved, the file's length, and so the size in its outer header, still holds.
    const Bytes moved(commonBytes, file.begin() + static_cast<ptrdiff_t>(common.end()));
    file.erase(commonBytes, file.begin() + static_cast<ptrdiff_t>(common.end()));
    append(file, moved);
    writeFileAtomically(folder / "behind.aiff", file);
    // Without this, a chunk left in its old place would let the checks below pass without testing
    // anything.
    ASSERT_EQ(chunkNames(source).back(), "COMM");
    merge({source}, folder / "out.wav", ChannelLayout::keepOrder);
    EXPECT_TRUE(decoded(folder / "out.wav") == decoded(source));
    EXPECT_EQ(readInfo(source).frameCount, readAudioHeader(source).frameCount);

    const std::string compressed = writeTone(folder / "alaw.aiff", 44100, {"-c:a", "pcm_alaw"});
    EXPECT_THROW(readInfo(compressed), MergeError);
    EXPECT_THROW(readAudioHeader(compressed), PTXPoolError);
}

// A file is extracted as far as the header reader reads it, in every header family: one cut short as far as it goes,
// and an AIFF file as far as its "COMM" chunk counts, whatever its samples hold behind that.
TEST(Merger, ExtractsTheFramesThatTheHeaderReaderReads) {
    SKIP_WITHOUT_TOOL("ffmpeg");
    const TemporaryDirectory folder;
    // 1001 is no multiple of the stereo frame sizes used below (6, 4 and 8 bytes), so samples that
    // run to the file's end are left with a partial last frame, which must not be counted.
    const auto cut = [](Bytes& file) { file.resize(file.size() - 1001); };
    const auto countedShort = [](Bytes& file) {
        // The count of frames follows the chunk's header and its count of channels.
        const size_t count = findBytes(file, asBytes("COMM")).value() + 10;
        Bytes fewer;
        // AIFF numbers are big-endian. A count of 4800 becomes 3800 while the samples themselves
        // stay whole.
        appendBE<uint32_t>(fewer, *readBE<uint32_t>(file, count) - 1000);
        std::ranges::copy(fewer, file.begin() + static_cast<ptrdiff_t>(count));
    };
    const struct {
        std::string name;
        std::vector<std::string> options;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"cut.wav", {"-c:a", "pcm_s24le"}, cut},
        {"cut.rf64.wav", {"-c:a", "pcm_s16le", "-rf64", "always"}, cut},
        {"cut.aiff", {"-c:a", "pcm_s24be"}, cut},
        {"cut.aifc", {"-c:a", "pcm_f32be"}, cut},
        {"counted.aiff", {"-c:a", "pcm_s16be"}, countedShort},
    };
    for (const auto& [name, options, damage] : cases) {
        std::vector<std::string> stereo = options;
        appendAll(stereo, {"-ac", "2"});
        const std::string source = writeTone(folder / name, 48000, stereo);
        Bytes file = readFile(source);
        damage(file);
        writeFileAtomically(source, file);
        const int64_t frames = readAudioHeader(source).frameCount;
        // Proves that the damage shortened what the reader sees; an intact file would pass the
        // comparisons below too.
        ASSERT_LT(frames, 4800) << name;
        extractChannels(source, {2}, folder / (name + ".R.wav"));
        EXPECT_EQ(readAudioHeader(folder / (name + ".R.wav")).frameCount, frames) << name;
        EXPECT_EQ(readInfo(source).frameCount, frames) << name;
    }
}

TEST(Merger, RefusesBadInputAndLeavesNothingBehind) {
    const TemporaryDirectory folder;
    // Kept apart from the inputs, so that whatever is found here at the end came from a failed
    // call.
    const TemporaryDirectory output;
    const Bytes samples(24);
    const std::string good = writeSamples(folder / "good", {.bitsPerSample = 32}, samples);
    // The good file holds six 32-bit frames. "depth" holds twelve 16-bit ones, yet the depth is
    // what gets reported, not the length. "cut" promises the same 24 bytes as the good file and
    // has 8, so only its real size gives it away. "shorter" is sound in itself but one frame
    // short.
    const std::pair<std::string, std::string> cases[] = {
        {writeSamples(folder / "rate", {44100, 1, 32}, samples), "Split-mono files have different sample rates"},
        {writeSamples(folder / "depth", {48000, 1, 16}, samples), "Split-mono files have different bit depths"},
        {writeSamples(folder / "float", {48000, 1, 32, true}, samples), "Split-mono files have different bit depths"},
        {writeSamples(folder / "stereo", {48000, 2, 32}, samples), "Invalid WAV file: stereo"},
        {writeSamples(folder / "empty", {48000, 0, 32}, samples), "Invalid WAV file: empty"},
        {writeSamples(folder / "float24", {48000, 1, 24, true}, samples), "Invalid WAV file: float24"},
        {writeSamples(folder / "cut", {48000, 1, 32}, Bytes(8), 16), "Invalid WAV file: cut"},
        {writeSamples(folder / "shorter", {.bitsPerSample = 32}, Bytes(20)),
         "Split-mono files differ in length, and merging would cut the longer"},
        {folder / "absent", "Invalid WAV file: absent"},
    };
    for (const auto& [input, message] : cases) {
        const std::vector<std::string> inputs{good, input};
        // The whole message must match, and it names the file without its folder.
        EXPECT_THAT([&] { merge(inputs, output / "out", ChannelLayout::stereo); },
                    testing::ThrowsMessage<MergeError>(message));
    }
    EXPECT_THROW(merge({}, output / "out", ChannelLayout::stereo), MergeError);
    // A mono file has no channel 2. The next call repeats a channel and names the source as its
    // own output.
    EXPECT_THROW(extractChannels(good, {2}, output / "out"), MergeError);
    EXPECT_THROW(extractChannels(good, {1, 1}, good), MergeError);
    EXPECT_THAT(listDirectory(output.path()), testing::IsEmpty());
}

}  // namespace
}  // namespace quorvel::test
