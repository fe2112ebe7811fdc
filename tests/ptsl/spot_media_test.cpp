/*
 * Runs one media conversion over a pool of nine files and checks both what it reports and what it
 * changes. The test fills a temporary folder with files that differ in name, content and rate,
 * lists them in a spec and passes that on with an output folder. The conversion rewrites paths in
 * the spec in place, so the checks by index depend on the order in which the files were added.
 */
#include <gmock/gmock.h>

#include "media/audio_info.hpp"
#include "media/chunk_file.hpp"
#include "media/sample_format.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "ptsl/spot/spot_media.hpp"
#include "support/paths.hpp"
#include "testing/wav_files.hpp"

namespace quorvel::ptsl::spot::SpotMode {
namespace {

using ::testing::ElementsAre;

/// A WAV file of `frames` mono 8-bit mu-law samples.
Bytes muLawFile(size_t frames) {
    Bytes format = encodeFormatChunk({.bitsPerSample = 8});
    // Format tag 7 at the start of the fmt chunk is what marks the samples as mu-law.
    writeLE<uint16_t>(format, 0, 7);
    Bytes file = toBytes("RIFF....WAVE");
    append(file, riffChunk("fmt ", format));
    append(file, riffChunk("data", Bytes(frames, 0x55)));
    // The four dots held the place of the RIFF size, known only once all chunks are in. It leaves
    // out the 8 bytes of the id and the size field.
    writeLE<uint32_t>(file, 4, file.size() - 8);
    return file;
}

TEST(SpotMedia, ConvertsWhatProToolsCannotImportAndNamesWhatFails) {
    const TemporaryDirectory folder;
    // Decoders go by content, so WAV data under other names stands in for other formats.
    for (const char* name : {"a.mp3", "a.flac", "noext"}) test::writeWav(folder / name, {.sampleRate = 44100});
    // Extensions count in any letter case, and at 48000 neither file needs a new rate.
    for (const char* name : {"take.WAV", "take.Aiff"}) test::writeWav(folder / name, {.sampleRate = 48000});
    // Ready to import, but at another rate: it would play at the wrong speed.
    test::writeWav(folder / "cd.wav", {.sampleRate = 44100});
    writeFileAtomically(folder / "broken.ogg", "not audio");
    // Compressed samples under a name that Pro Tools imports.
    writeFileAtomically(folder / "law.wav", muLawFile(4800));
    const std::string converted = folder / "converted";
    createDirectories(converted);
    writeFileAtomically(joinPath(converted, "left over.wav"), "x");

    PTXSessionSpec spec;
    // With 0 here the target rate is 48000, as the copy of cd.wav shows.
    spec.sampleRate = 0;
    for (const char* name :
         {"a.mp3", "a.flac", "take.WAV", "take.Aiff", "noext", "missing.mp3", "broken.ogg", "cd.wav", "law.wav"}) {
        spec.poolFiles.push_back({.path = folder / name});
    }
    const MediaConversion result = convertIncompatibleMedia(spec, converted);
    EXPECT_EQ(result.count, 4);
    // a.mp3 and a.flac would both become a.wav, so the second gets a number. The order is that of
    // the pool.
    EXPECT_THAT(result.files, ElementsAre(joinPath(converted, "a.wav"), joinPath(converted, "a 2.wav"),
                                          joinPath(converted, "cd.wav"), joinPath(converted, "law.wav")));
    // One byte per mono frame, so 4800 data bytes decode to 4800 frames.
    EXPECT_EQ(readAudioHeader(joinPath(converted, "law.wav")).frameCount, 4800);
    EXPECT_THAT(result.failedNames, ElementsAre("broken.ogg"));
    EXPECT_THAT(result.wrongRateNames, ::testing::IsEmpty());
    EXPECT_EQ(readAudioHeader(joinPath(converted, "cd.wav")).sampleRate, 48000);
    EXPECT_EQ(spec.poolFiles[0].path, joinPath(converted, "a.wav"));
    // A file that was not converted keeps its path, whether it was ready, missing or unreadable.
    EXPECT_EQ(spec.poolFiles[2].path, folder / "take.WAV");
    EXPECT_EQ(spec.poolFiles[5].path, folder / "missing.mp3");
    EXPECT_EQ(spec.poolFiles[6].path, folder / "broken.ogg");
    EXPECT_FALSE(fileExists(joinPath(converted, "left over.wav"))) << "the folder is emptied first";
    EXPECT_EQ(test::readChannelValues(joinPath(converted, "a.wav")).size(), 1u);
}

}  // namespace
}  // namespace quorvel::ptsl::spot::SpotMode
