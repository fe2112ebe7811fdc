/*
 * Builds audio and movie files byte by byte, or takes real ones from a corpus, and checks what the
 * header readers, the stamping of identities, the volume names and the video length make of them.
 * The helpers assemble chunks in memory or write them into a temporary folder, and the tests read
 * them back. readAudioHeader reads the file anew, whereas readAudioInfo answers from a cache that
 * outlives a rewrite, so a test that reuses a path has to read with the former or clear the cache.
 * The default WavFormat is 48 kHz mono of 24 bits, which makes three bytes to a frame in the sums
 * below.
 */
#include <unistd.h>

#include "fixtures.hpp"
#include "media/audio_info.hpp"
#include "media/stamping.hpp"
#include "media/video_length.hpp"
#include "media/volumes.hpp"
#include "media/wav_info.hpp"
#include "media/wav_writer.hpp"

namespace quorvel::test {
namespace {

using testing::ElementsAre;

// The dots fill the four bytes of the size field, so the first chunk starts at byte 12. The
// readers have to accept files in which that number does not match the length.
constexpr std::string_view riffForm = "RIFF....WAVE";
// The two halves share no byte, so a reader that mixed them up would fail the comparison.
constexpr AudioIdentity someIdentity{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};

Bytes formatChunk() { return riffChunk("fmt ", encodeFormatChunk({})); }
// The size counts bytes, not frames: 6 bytes are two frames of the default format, and 2 bytes are
// less than one.
Bytes dataChunk(size_t size) { return riffChunk("data", Bytes(size, 7)); }

// The order is rate, channels, bits, frames; the expected arrays of the tests follow it.
std::array<int64_t, 4> facts(const PTXAudioFileInfo& info) {
    return {info.sampleRate, info.channels, info.bitDepth, info.frameCount};
}

TEST(AudioHeader, ReadsRealFilesAndStampingKeepsTheirAudio) {
    SKIP_WITHOUT_CORPUS();
    const TemporaryDirectory folder;
    const std::pair<std::string, std::array<int64_t, 4>> cases[] = {{"cues.wav", {48000, 1, 32, 48000}},
                                                                    {"protools-umid.wav", {44100, 1, 24, 44100}},
                                                                    {"recorder-poly.wav", {48000, 2, 24, 48044}},
                                                                    {"surround-5.1.wav", {48000, 6, 24, 48000}}};
    for (const auto& [name, expected] : cases) {
        const std::string path = corpusPath("wav/" + name);
        EXPECT_EQ(facts(readAudioHeader(path)), expected) << name;
        // The sample reader parses the header by itself, so its frame count is held against the
        // same number.
        EXPECT_EQ(WAVMerger::readInfo(path).frameCount, expected[3]) << name;
        copyStamped(path, folder / name);
        EXPECT_EQ(facts(readAudioHeader(folder / name)), expected) << name;
        // Stamping may move the samples within the file, hence the comparison of the data chunk's
        // body and not of whole files.
        EXPECT_EQ(samplesOf(folder / name), samplesOf(path)) << name;
    }
}

TEST(AudioHeader, KeepsSizesBeyond32Bits) {
    const TemporaryDirectory folder;
    // 6 GiB do not fit in 32 bits. At 2 channels of 3 bytes a frame takes 6 bytes, which gives
    // 1,073,741,824 frames.
    constexpr int64_t size = int64_t{6} << 30;
    const Bytes header = wavHeader({.channels = 2}, size);
    writeFileAtomically(folder / "big.wav", header);
    // Holding its samples, of which the file system keeps none.
    ASSERT_EQ(::truncate((folder / "big.wav").c_str(), static_cast<off_t>(header.size() + size)), 0);
    EXPECT_EQ(readAudioHeader(folder / "big.wav").frameCount, size / 6);
    EXPECT_EQ(readAudioHeader(folder / "big.wav").formatTag, 1);
    EXPECT_EQ(WAVMerger::readInfo(folder / "big.wav").dataSize, size);
    // Beside the samples, the RIFF size counts 36 bytes: 4 for the form, 24 for the format chunk
    // and 8 for the data header. 0xFFFFFFDB + 36 is 0xFFFFFFFF, the last size that the 32-bit
    // field can hold; one byte more needs RF64.
    EXPECT_TRUE(matchesAt(wavHeader({}, 0xFFFFFFDB), 0, "RIFF"));
    EXPECT_TRUE(matchesAt(wavHeader({}, 0xFFFFFFDC), 0, "RF64"));
}

/// A WAV file of mono samples whose format chunk is `format` with the 16-bit field at `offset` set to `value`.
std::string wavWithField(const WavFormat& format, size_t offset = 0, std::optional<uint16_t> value = {}) {
    Bytes body = encodeFormatChunk(format);
    // The offset counts from the body of the chunk, behind its name and size, so 0 is the format
    // tag.
    if (value) writeLE<uint16_t>(body, offset, *value);
    return std::string(riffForm) + std::string(asText(riffChunk("fmt ", body))) + std::string(asText(dataChunk(6)));
}

/// An AIFF or AIFF-C file of 48 kHz samples whose "COMM" chunk gives `channels`, `bits` and `compression`.
std::string aiff(std::string_view form, int16_t channels, std::string_view compression = "", int16_t bits = 16) {
    Bytes common;
    appendBE<int16_t>(common, channels);
    // Three frames, in a field of 32 bits between two of 16.
    appendBE<uint32_t>(common, 3);
    appendBE<int16_t>(common, bits);
    // The rate is an 80-bit extended float: the exponent 0x400E stands for 2^15 and the mantissa
    // starts with 0xBB80, which is 48000, so the value is 48000 / 2^15 * 2^15.
    append(common, hex("400E BB80000000000000"));
    // An empty text adds nothing and leaves the 18 bytes of a plain AIFF; a compression type makes
    // them 22. Both are even, so no pad byte is needed.
    append(common, asBytes(compression));
    Bytes file = toBytes("FORM....");
    append(file, asBytes(form));
    // The 20 bytes of "SSND" are 8 for its offset and block size and 12 of samples, which are
    // three frames of 16-bit stereo or of 32-bit mono.
    for (const auto& [id, body] : {std::pair{"COMM", common}, std::pair{"SSND", Bytes(20)}}) {
        append(file, asBytes(id));
        appendBE<uint32_t>(file, body.size());
        append(file, body);
    }
    return std::string(asText(file));
}

/// An RF64 file of mono 24-bit samples whose "ds64" chunk gives `ds64Size` and whose data chunk gives `ownSize`, and
/// that holds `held` bytes of samples, of which the file system keeps none.
std::string writeRF64(const std::string& path, uint64_t ds64Size, uint32_t ownSize, uint64_t held) {
    Bytes ds64(28);
    // Bytes 0 to 7 of the body are the size of the whole file and stay zero; the size of the data
    // chunk follows at 8.
    writeLE<uint64_t>(ds64, 8, ds64Size);
    Bytes file = hex("52463634 FFFFFFFF 57415645");
    append(file, riffChunk("ds64", ds64));
    append(file, formatChunk());
    append(file, asBytes("data"));
    appendLE<uint32_t>(file, ownSize);
    writeFileAtomically(path, file);
    // Growing the file after the header is written gives it samples that read as zeros, so even a
    // case of 6 GiB takes hardly any room.
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(file.size() + held)), 0);
    return path;
}

TEST(AudioHeader, AndTheSampleReaderTakeTheFormatAndTheSizeThatTheSamplesHave) {
    const TemporaryDirectory folder;
    // This is 0x180000006, whose low 32 bits are 0x80000006. A reader that believed the 32-bit
    // field would find 715,827,884 whole frames instead of 2,147,483,650.
    constexpr uint64_t large = (uint64_t{6} << 30) + 6;
    const struct {
        const char* what;
        std::string path;
        int64_t frames;
    } cases[] = {
        {"a format chunk behind the samples tells nothing of them",
         writeChunks(folder / "a.wav", riffForm,
                     {formatChunk(), dataChunk(4800 * 3), riffChunk("fmt ", encodeFormatChunk({.channels = 2}))}),
         4800},
        // A data chunk's own size holds unless it stands for that of the "ds64" chunk, or is its low 32 bits.
        {"ds64 not filled in", writeRF64(folder / "b.wav", 0, 14400, 14400), 4800},
        {"ds64 smaller", writeRF64(folder / "c.wav", 7200, 14400, 14400), 4800},
        {"data size in ds64", writeRF64(folder / "d.wav", 14400, sizeInDS64, 14400), 4800},
        {"low 32 bits of ds64", writeRF64(folder / "e.wav", large, static_cast<uint32_t>(large), large), large / 3},
    };
    // The cases of 14400 bytes hold 4800 frames of 3 bytes. In the one with 7200 in "ds64",
    // believing that chunk would give 2400. Both readers must decide alike, or the header would
    // promise another length than the samples deliver.
    for (const auto& [what, path, frames] : cases) {
        EXPECT_EQ(facts(readAudioHeader(path)), (std::array<int64_t, 4>{48000, 1, 24, frames})) << what;
        EXPECT_EQ(WAVMerger::readInfo(path).channels, 1) << what;
        EXPECT_EQ(WAVMerger::readInfo(path).frameCount, frames) << what;
    }
}

TEST(AudioHeader, SaysWhyAFileIsRefused) {
    const TemporaryDirectory folder;
    // In the extensible format, 16 bytes of basic fields, 2 of extension size, 2 of valid bits and
    // 4 of channel mask come before the sub-format, whose first two bytes are the actual format
    // tag. Giving a channel mask makes the encoder write that longer form.
    constexpr size_t subFormat = 24;
    const std::pair<std::string, std::string> cases[] = {
        {"RIFF....WAV", "File too small: 11 bytes"},
        {"OggS........", "Unknown audio format: OggS"},
        // Files of chunks that hold something else than audio, such as a movie, even with a format and samples.
        {"RIFF....AVI " + std::string(asText(formatChunk())) + std::string(asText(dataChunk(6))),
         "Unknown audio format: RIFF of the form 'AVI '"},
        {"FORM....8SVX" + std::string(asText(formatChunk())) + std::string(asText(dataChunk(6))),
         "Unknown audio format: FORM of the form '8SVX'"},
        {"RF64....WAVE", "RF64 too small"},
        {"RF64....WAVEJUNK................", "RF64 missing ds64 chunk"},
        {"BW64....WAVEds64................", "RF64 ds64 too small"},
        {"RF64....WAVE" + std::string(asText(riffChunk("ds64", Bytes(28)))), "RF64 missing fmt chunk"},
        // Headers of which no frame size, or no sound, can be told.
        {wavWithField({.channels = 0}), "a.wav gives 0 channels"},
        {wavWithField({.bitsPerSample = 0}), "a.wav gives a bit depth of 0, which no audio file has"},
        {wavWithField({.bitsPerSample = 100}), "a.wav gives a bit depth of 100, which no audio file has"},
        {wavWithField({.bitsPerSample = 8}, 0, 7), "Its samples are compressed (format 0x0007)"},
        {wavWithField({.channelMask = 4}, subFormat, 2), "Its samples are compressed (format 0x0002)"},
        {wavWithField({.bitsPerSample = 24, .isFloat = true}), "Its samples are floating-point numbers of 24 bits"},
        {wavWithField({.bitsPerSample = 64}), "Its samples are integers of 64 bits, which no decoder takes"},
        {wavWithField({.channels = 2, .bitsPerSample = 32}),
         "a.wav gives 2 channels of 32 bits, and its 6 bytes of "
         "samples are not one whole frame of them"},
        {aiff("AIFC", 1, "ima4"), "Its samples are compressed (ima4)"},
        {aiff("AIFC", 1, "ulaw"), "Its samples are compressed (ulaw)"},
        {aiff("AIFF", 0), "a.wav gives 0 channels"},
        {aiff("AIFF", 1, "", 0), "a.wav gives a bit depth of 0, which no audio file has"},
        {std::string(asText(hex("464F524D 2E2E2E2E 41494646  434F4D4D 00000004 00010000  53534E44 00000000"))),
         "No COMM chunk that can be read"},
    };
    for (const auto& [content, message] : cases) {
        writeFileAtomically(folder / "a.wav", content);
        // The whole message must match, file name included. The path stays the same while each
        // content expects its own message, so a refusal must not be kept in the cache of
        // readAudioInfo.
        EXPECT_THAT([&] { readAudioInfo(folder / "a.wav"); },
                    testing::ThrowsMessage<PTXPoolError>("Invalid audio file: " + message));
    }
    // Those that it takes; floats are as wide as their kind says.
    const std::pair<std::string, std::array<int64_t, 4>> taken[] = {{aiff("AIFF", 2), {48000, 2, 16, 3}},
                                                                    {aiff("AIFC", 2, "sowt"), {48000, 2, 16, 3}},
                                                                    {aiff("AIFC", 2, "NONE"), {48000, 2, 16, 3}},
                                                                    {aiff("AIFC", 1, "fl32"), {48000, 1, 32, 3}}};
    // The same path is rewritten in each pass, so this needs the reader without a cache. The
    // "fl32" file says 16 bits in its "COMM" chunk and still has to come out as 32.
    for (const auto& [content, expected] : taken) {
        writeFileAtomically(folder / "b.aif", content);
        EXPECT_EQ(facts(readAudioHeader(folder / "b.aif")), expected);
    }
}

TEST(AudioHeader, AFileCutInsideItsHeaderIsUnreadableAndOneCutInItsSamplesIsReadAsFarAsItGoes) {
    const TemporaryDirectory folder;
    // The file has 12 bytes of form, 24 of format chunk, 8 of data header and 14400 of samples.
    // Lengths up to 43 therefore end before the samples, 44 ends exactly at them, and 46 leaves 2
    // bytes of a 3-byte frame.
    const Bytes whole = readFile(writeChunks(folder / "whole.wav", riffForm, {formatChunk(), dataChunk(4800 * 3)}));
    // Inside the format chunk, behind it, inside the header of the samples, and with not one frame of them.
    for (const size_t length : {16, 30, 36, 40, 44, 46}) {
        writeFileAtomically(folder / "cut.wav", ByteView(whole).first(length));
        EXPECT_THROW(readAudioHeader(folder / "cut.wav"), CutAudioError) << length;
        EXPECT_TRUE(holdsNoAudioByItsHeader(folder / "cut.wav")) << length;
    }
    // 300 bytes less are 100 frames less: 4700 remain of the 4800 that the data chunk still
    // claims.
    writeFileAtomically(folder / "cut.wav", ByteView(whole).first(whole.size() - 300));
    const PTXAudioFileInfo cut = readAudioHeader(folder / "cut.wav");
    EXPECT_EQ(cut.frameCount, 4700);
    EXPECT_EQ(cut.claimedFrameCount, 4800);
    EXPECT_EQ(cutShortWarning(folder / "cut.wav"),
              "'cut.wav' is cut short — its header claims 4800 samples, and it holds 4700: it is "
              "read as far as it goes");
    // The claimed count is set when it differs from what the file holds; a whole file leaves it
    // empty.
    EXPECT_EQ(readAudioHeader(folder / "whole.wav").claimedFrameCount, std::nullopt);
    EXPECT_FALSE(holdsNoAudioByItsHeader(folder / "whole.wav"));
    // A whole file without a format is no cut one.
    writeChunks(folder / "formless.wav", riffForm, {dataChunk(6)});
    EXPECT_THROW(readAudioHeader(folder / "formless.wav"), PTXPoolError);
    // Being refused and holding no audio are two answers: this file has samples, but nothing that
    // tells how to read them.
    EXPECT_FALSE(holdsNoAudioByItsHeader(folder / "formless.wav"));
}

/// A Wave64 file of mono 24-bit samples, `held` bytes of them. Its chunks are named by GUIDs and count their headers.
std::string writeW64(const std::string& path, size_t held) {
    // The GUIDs of the inner names differ in their first four bytes, which spell the name, and
    // share these twelve.
    const Bytes guidTail = hex("F3ACD311 8CD100C0 4F8EDB8A");
    const auto chunk = [&](std::string_view id, ByteView body) {
        Bytes chunk = toBytes(id);
        append(chunk, guidTail);
        // The size covers the 16 bytes of GUID and the 8 of the size field itself, but not the
        // padding below.
        appendLE<uint64_t>(chunk, body.size() + 24);
        append(chunk, body);
        // Chunks start at multiples of 8. With 2 bytes of samples the chunk is 26 bytes long and
        // gets 6 zeros; the outer remainder turns a pad of 8 into 0.
        appendZeros(chunk, (8 - chunk.size() % 8) % 8);
        return chunk;
    };
    Bytes body = toBytes("wave");
    append(body, guidTail);
    append(body, chunk("fmt ", encodeFormatChunk({})));
    append(body, chunk("data", Bytes(held, 7)));
    // The outer GUID ends in other bytes than the inner ones, so it is written out in full.
    Bytes file = hex("72696666 2E91CF11 A5D628DB 04C10000");
    appendLE<uint64_t>(file, body.size() + 24);
    append(file, body);
    writeFileAtomically(path, file);
    return path;
}

// Samples of fewer bytes than one frame are no audio that any reader could take, whichever header claims them.
TEST(AudioHeader, SamplesOfLessThanOneFrameAreNoAudioInEveryHeaderFamily) {
    const TemporaryDirectory folder;
    const std::string files[] = {
        writeChunks(folder / "a.wav", riffForm, {formatChunk(), dataChunk(2)}),
        writeRF64(folder / "a.rf64.wav", 2, sizeInDS64, 2),
        writeW64(folder / "a.w64", 2),
    };
    for (const std::string& path : files) {
        EXPECT_THAT([&] { readAudioHeader(path); },
                    testing::ThrowsMessage<NoAudioError>(testing::HasSubstr(
                        "gives 1 channels of 24 bits, and its 2 bytes of samples are not one whole frame of them")))
            << path;
        EXPECT_TRUE(holdsNoAudioByItsHeader(path)) << path;
    }
    // A whole frame is audio.
    EXPECT_THAT([&] { readAudioHeader(writeW64(folder / "b.w64", 3)); },
                testing::ThrowsMessage<PTXPoolError>("Invalid audio file: Unknown audio format: riff"));
    // readAudioHeader refuses Wave64 even with a whole frame, but as an unknown format. The file
    // must not be taken for one without audio on that account.
    EXPECT_FALSE(holdsNoAudioByItsHeader(folder / "b.w64"));
}

// The second read still gives 10 although the file now holds 20 frames: a rewrite alone does not
// renew the entry, so code that replaces a file has to see to the cache.
TEST(AudioHeader, IsCachedUntilCleared) {
    const TemporaryDirectory folder;
    EXPECT_EQ(readAudioInfo(writeWav(folder / "a.wav", {.frames = 10})).frameCount, 10);
    EXPECT_EQ(readAudioInfo(writeWav(folder / "a.wav", {.frames = 20})).frameCount, 10);
    clearAudioInfoCache();
    EXPECT_EQ(readAudioInfo(folder / "a.wav").frameCount, 20);
}

// A "bext" chunk wins over a "umid" chunk even when it lies behind it, and one of zeros gives way
// to the "umid". Distance alone does not decide whether a chunk is found: behind 3,000,000 bytes
// of samples it is missed, behind 5,000,000 it is read.
TEST(AudioHeader, FindsAnIdentityInEachOfItsForms) {
    const TemporaryDirectory folder;
    const Bytes umid = makeUMIDChunk(someIdentity);
    Bytes damagedPrefix = umid;
    // This is the first byte of the body, just behind the chunk's name and size. The identity must
    // still be found by the label that follows.
    damagedPrefix[chunkHeaderSize] = 0xFF;
    const struct {
        const char* what;
        std::vector<Bytes> chunks;
        bool found;
    } cases[] = {
        {"bext before umid", {makeUMIDChunk({{9}, {9}}), makeBextChunk(someIdentity), dataChunk(6)}, true},
        {"empty bext", {riffChunk("bext", Bytes(602)), umid, dataChunk(6)}, true},
        {"label only", {damagedPrefix, dataChunk(6)}, true},
        {"star", {riffChunk("umid", hex("00000000000000 2A 0102030405060708")), dataChunk(6)}, true},
        {"behind long metadata", {riffChunk("JUNK", Bytes(100'000)), umid, dataChunk(6)}, true},
        {"behind 3 MB of samples", {dataChunk(3'000'000), umid}, false},
        {"behind 5 MB of samples", {dataChunk(5'000'000), umid}, true},
    };
    // The case is copied, not bound by reference, because the format chunk is inserted into its
    // list and the cases are const.
    for (auto [what, chunks, found] : cases) {
        // Without a format chunk in front of the samples the reader would refuse the file before
        // any identity counted.
        chunks.insert(chunks.begin(), formatChunk());
        EXPECT_EQ(readAudioHeader(writeChunks(folder / "a.wav", riffForm, chunks)).materialID1,
                  found ? std::optional(toBytes(someIdentity.id1)) : std::nullopt)
            << what;
    }
}

TEST(Stamping, AddsWhatIsMissingAndIsStable) {
    const TemporaryDirectory folder;
    const std::string path = writeWav(folder / "a.wav");
    const Bytes samples = samplesOf(path);
    createDirectories(folder / "copy");
    // This has to run before the file itself is stamped, so that both ways start from the same
    // bytes. The copy keeps the file name and lies in a folder of its own, which lets the two
    // results be compared byte for byte.
    copyStamped(path, folder / "copy/a.wav");
    // Puts the unstamped header into the cache, so that the later look at materialID2 fails unless
    // stamping renews the entry.
    readAudioInfo(path);

    const AudioIdentity identity = stampAudioIdentity(path).value();
    const Bytes stamped = readFile(path);
    EXPECT_EQ(stamped, readFile(folder / "copy/a.wav"));
    EXPECT_THAT(chunkNames(path), ElementsAre("fmt ", "bext", "umid", "regn", "data"));
    // A RIFF size leaves out the 8 bytes of the form's name and of the size field itself.
    EXPECT_EQ(readLE<uint32_t>(stamped, 4), stamped.size() - 8);
    EXPECT_EQ(readAudioInfo(path).materialID2, toBytes(identity.id2));

    EXPECT_EQ(stampAudioIdentity(path), identity);
    // A second stamp must find the chunks of the first and neither add to them nor change the
    // identity.
    EXPECT_EQ(ChunkFile(path).find("umid")->size, 24U);
    EXPECT_EQ(samplesOf(path), samples);
}

TEST(Stamping, ReplacesAnEmptyBextAndPrefersTheRegionIdentifier) {
    const TemporaryDirectory folder;
    const std::string path =
        writeChunks(folder / "a.wav", riffForm,
                    {riffChunk("bext", Bytes(700)), formatChunk(), dataChunk(6), makeRegionChunk(someIdentity.id1)});
    // The empty "bext" in front goes and a filled one comes in behind the format, while the "regn"
    // chunk keeps its place behind the samples and supplies the identity.
    stampAudioIdentity(path);
    EXPECT_THAT(chunkNames(path), ElementsAre("fmt ", "bext", "umid", "data", "regn"));
    EXPECT_EQ(readAudioHeader(path).materialID1, toBytes(someIdentity.id1));
    // The text starts 288 bytes into the "bext" body, behind 256 of description and 32 of
    // originator. Each byte gives two characters, byte >> 4 and its low six bits, where small
    // letters count from 0, capitals from 26 and '/' is 63: 0x9B gives 9 and 27, so "jB".
    EXPECT_EQ(asText(makeBextChunk({{0x00, 0x41, 0x9B, 0xFF}, {}})).substr(8 + 288, 8), "aaebjBp/");
}

TEST(Stamping, LeavesOtherFilesByteForByte) {
    const TemporaryDirectory folder;
    for (const std::string_view form : {"FORM....AIFF", "RF64....WAVE", "RIFF....AVI ", "ID3"}) {
        const std::string path = writeChunks(folder / "a.wav", form, {formatChunk(), dataChunk(9000)});
        const Bytes original = readFile(path);
        // Forms other than RIFF/WAVE yield no identity and no write, yet copyStamped must still
        // deliver the plain copy.
        EXPECT_FALSE(stampAudioIdentity(path)) << form;
        copyStamped(path, folder / "b.wav");
        EXPECT_EQ(readFile(path), original) << form;
        EXPECT_EQ(readFile(folder / "b.wav"), original) << form;
    }
}

TEST(Stamping, InTheRoomThatAStreamKeptGivesTheBytesOfAStampThatRewritesTheFile) {
    const TemporaryDirectory folder;
    // Short and long enough that the identity reads the samples too, and as RIFF; a stereo float file too.
    for (const auto& [format, bytes] :
         {std::pair{WavFormat{.sampleRate = 44100}, size_t{6}},
          std::pair{WavFormat{.channels = 2, .bitsPerSample = 32, .isFloat = true}, size_t{200'000}}}) {
        Bytes samples(bytes);
        // The product is cut to its low 8 bits, so the pattern runs through all 256 values before
        // it repeats.
        for (size_t index = 0; index < samples.size(); ++index) samples[index] = static_cast<uint8_t>(index * 7);
        for (const bool reserves : {false, true}) {
            // The writer lives for one pass of this loop, so both files are committed and closed
            // before they are stamped.
            WavStreamWriter writer(folder / (reserves ? "room.wav" : "plain.wav"), format, reserves);
            writer.append(samples);
            writer.commit();
        }
        // A file written without room cannot be stamped this way and has to report that, so that a
        // caller can turn to the stamp that rewrites.
        EXPECT_FALSE(stampReservedIdentity(folder / "plain.wav", "x_pt.wav", false));
        // The ordinary stamp works on the file under its final name, whereas the reserved one is
        // told that name, because room.wav is not called so yet. Both must see "x_pt.wav" for the
        // bytes to agree.
        moveFile(folder / "plain.wav", folder / "x_pt.wav");
        ASSERT_TRUE(stampAudioIdentity(folder / "x_pt.wav"));
        ASSERT_TRUE(stampReservedIdentity(folder / "room.wav", "x_pt.wav", true));
        EXPECT_EQ(readFile(folder / "room.wav"), readFile(folder / "x_pt.wav")) << bytes;
        // Once stamped, the file keeps no room, and is left as it is.
        EXPECT_FALSE(stampReservedIdentity(folder / "room.wav", "x_pt.wav", false));
        EXPECT_EQ(readFile(folder / "room.wav"), readFile(folder / "x_pt.wav"));
    }
}

TEST(Volumes, SplitsPathsAndHashesNames) {
    // The ".." is resolved before the volume is picked, so Media drops out. A bare "/Volumes"
    // names no volume and counts as a folder of the startup disk.
    EXPECT_EQ(splitVolumePath("/Volumes/Media/../Other/a.wav"), (VolumePath{"Other", {"a.wav"}}));
    EXPECT_EQ(splitVolumePath("/Volumes"), (VolumePath{"Macintosh HD", {"Volumes"}}));
    EXPECT_EQ(hexText(volumeIDBytes("Macintosh HD")), "fa30b2e5");
    // These are the bytes of the 32-bit FNV-1a hash of "a", 0xE40C292C, lowest byte first.
    EXPECT_EQ(hexText(volumeIDBytes("a")), "2c290ce4");
}

TEST(VideoLength, ComesFromTheMovieHeader) {
    const TemporaryDirectory folder;
    // A "moov" of size 0 reaches to the end of the file. Its "mvhd" of 0x1c = 28 bytes gives a
    // time scale of 0x258 = 600 and a duration of 0x8ca0 = 36000, so 60 seconds.
    const std::string minute = "00000000 6d6f6f76 0000001c 6d766864 00000000 00000000 00000000 00000258 00008ca0";
    // Version 1 of the header has 64-bit dates and a 64-bit duration, which makes it 0x28 = 40
    // bytes long.
    const std::string wideMinute =
        "00000000 6d6f6f76 00000028 6d766864 01000000" + std::string(32, '0') + "00000258 0000000000008ca0";
    // 60 seconds at 30000/1001 frames are 1798.2, cut to 1798; an unknown rate counts as 24, hence
    // 1440. A size of 1 means that a 64-bit size follows, here 0x12 = 18 bytes to skip before the
    // "moov". An "mdat" that reaches to the end, a size too large for the file and a header short
    // of its last byte all give 0.
    const std::tuple<std::string, const char*, int64_t> cases[] = {
        {minute, "29.97drop", 1798},
        {minute, "50", 3000},
        {minute, "?", 1440},
        {"00000001 6d646174 0000000000000012 0000" + wideMinute, "25", 1500},
        {"00000000 6d646174" + minute, "25", 0},
        {"00000001 6d646174 ffffffffffffffff" + minute, "25", 0},
        {minute.substr(0, minute.size() - 2), "25", 0},
    };
    for (const auto& [content, rate, frames] : cases) {
        writeFileAtomically(folder / "a.mov", hex(content));
        EXPECT_EQ(videoFrameCount(folder / "a.mov", rate), frames) << content << " at " << rate;
    }
}

}  // namespace
}  // namespace quorvel::test
